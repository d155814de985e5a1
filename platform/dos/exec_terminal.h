// Outside programs while the jukebox shows its screen on a terminal: the
// program runs on a pseudo-terminal of its own (TERM=dumb, 80x25), what it
// writes appears in the text screen as a DOS program's output would, the
// keys typed go to it, and the terminal never leaves the jukebox's screen.
// The last such run is logged in velkcmd.log (the VELK_DUMP folder, else
// the current folder): its command line and exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_exec.h"

// Whether programs run this way now (the screen view is shown).
bool ExecOnTerminalNow();

// Runs `path` as HostExecWait does, on the pseudo-terminal; the screen is
// drawn while it runs.
HostExecError ExecOnTerminal(const std::string& path, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, const std::string& folder, int& status);

// The text a program wrote to its terminal, as console text: escape and
// control sequences left out, tabs as blanks to the next multiple of 8,
// UTF-8 folded into code page 437 ("?" for what it lacks). `state` carries
// an unfinished sequence to the next piece.
struct TerminalTextState {
  std::string pending;
  uint8_t column = 0;
};
std::string ExecTerminalText(TerminalTextState& state, const char* data, size_t n);
