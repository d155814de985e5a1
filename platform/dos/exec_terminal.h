// Outside programs while the jukebox shows its screen on a terminal: the
// program runs on a pseudo-terminal of its own (TERM=dumb, 80x25), what it
// writes appears in the text screen as a DOS program's output would, the
// keys typed go to it, and the terminal never leaves the jukebox's screen.
// The last such run is logged in velkcmd.log (the VELK_DUMP folder, else
// the current folder): its command line and exit code.
//
// The program learns from VELK_PTY_SCREEN that its terminal is such a one:
// the variable holds the real path of the machine file whose text screen
// the output goes into ("" for a private machine). A program of the same
// shared machine writes that screen itself, so it must not also write its
// console lines to the terminal: they would reach the screen twice. The
// command interpreter, on such a terminal, runs its programs the same way
// in turn, so that their output and its own reach the screen in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_exec.h"

// Whether programs run this way now: the screen view is shown, or this
// program's own output goes into a shown screen (ExecOnShownScreen).
bool ExecOnTerminalNow();

// Whether this program's standard output is the pseudo-terminal of a
// program that copies it into the text screen it shows (VELK_PTY_SCREEN is
// set and stdout is a terminal).
bool ExecOnShownScreen();
// Whether, besides, that screen is this program's own: both map the same
// shared machine file. Console lines are then kept off stdout.
bool ExecSharesShownScreen();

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
