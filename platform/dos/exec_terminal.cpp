// Outside programs on a pseudo-terminal while the screen view is shown:
// their output into the text screen through the console, the screen drawn
// as it changes, and the log of the last run; the mark that tells the
// program whose screen its terminal's output goes into.
#include "platform/dos/exec_terminal.h"
#include "platform/machine/wait.h"

#include <cstring>

#include "platform/bios/console.h"
#include "platform/bios/screen_view.h"
#include "platform/host/host.h"
#include "platform/host/host_fs.h"
#include "platform/machine/machine_settings.h"

namespace {

TerminalTextState gText;

// The code page 437 character whose glyph is `utf8`, '?' when none.
char Cp437Of(const std::string& utf8) {
  for (int c = 0x80; c < 0x100; ++c)
    if (utf8 == Cp437ToUtf8(static_cast<unsigned char>(c))) return char(c);
  return '?';
}

void Output(const char* data, size_t n) {
  const std::string text = ExecTerminalText(gText, data, n);
  if (!text.empty()) ConWriteOutput(text);
}

// Every 50 ms of host time (the run's own pacing): the view's pacing by the
// platform clock would wait for ever on a virtual clock that stands still
// while the program runs. Only what changed is drawn.
void Idle() { ScreenViewRefresh(true); }

constexpr char kScreenMark[] = "VELK_PTY_SCREEN";

// The real path of this program's machine file, "" for a private machine
// or one whose path cannot be resolved (then no program takes it for its own).
std::string OwnMachineFile() {
  const std::string& file = MachineSettings().machineFile;
  std::string real;
  if (file.empty() || !HostFsRealPath(file, real)) return {};
  return real;
}

std::string LogPath() {
  const std::string& dump = MachineSettings().dumpDir;
  return dump.empty() ? std::string("velkcmd.log") : dump + "/velkcmd.log";
}

}  // namespace

std::string ExecTerminalText(TerminalTextState& state, const char* data, size_t n) {
  std::string in = state.pending;
  in.append(data, n);
  state.pending.clear();
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t b = uint8_t(in[i]);
    if (b == 0x1B) {
      // ESC [ ... final, ESC ] ... BEL or ESC \, or ESC and one byte.
      if (i + 1 >= in.size()) break;
      const char kind = in[i + 1];
      size_t end = i + 2;
      if (kind == '[') {
        while (end < in.size() && !(uint8_t(in[end]) >= 0x40 && uint8_t(in[end]) <= 0x7E)) ++end;
        if (end >= in.size()) break;
        ++end;
      } else if (kind == ']') {
        while (end < in.size() && in[end] != '\a' && !(in[end] == 0x1B && end + 1 < in.size() && in[end + 1] == '\\'))
          ++end;
        if (end >= in.size() || (in[end] == 0x1B && end + 1 >= in.size())) break;
        end += in[end] == '\a' ? 1 : 2;
      }
      i = end;
      continue;
    }
    if (b >= 0x80) {
      const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (i + len > in.size()) break;
      out += len == 1 ? '?' : Cp437Of(in.substr(i, len));
      ++state.column;
      i += len;
      continue;
    }
    if (b == '\t') {
      do {
        out += ' ';
        ++state.column;
      } while (state.column % 8 != 0);
    } else if (b == '\r' || b == '\n') {
      out += char(b);
      if (b == '\r') state.column = 0;
    } else if (b == '\b') {
      out += char(b);
      if (state.column > 0) --state.column;
    } else if (b == '\a' || b >= 0x20) {
      out += char(b);
      if (b >= 0x20) ++state.column;
    }
    ++i;
  }
  state.pending = in.substr(i);
  state.column %= 80;
  return out;
}

bool ExecOnShownScreen() {
  std::string mark;
  return HostGetEnv(kScreenMark, mark) && HostIsTerminal(1);
}

bool ExecSharesShownScreen() {
  std::string mark;
  if (!HostGetEnv(kScreenMark, mark) || mark.empty() || !HostIsTerminal(1)) return false;
  return mark == OwnMachineFile();
}

bool ExecOnTerminalNow() { return ScreenViewActive() || ExecOnShownScreen(); }

HostExecError ExecOnTerminal(const std::string& path, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment, const std::string& folder, int& status) {
  // A dumb terminal: the program writes plain text (our own programs then
  // echo their console lines instead of drawing a screen).
  const std::string mark = std::string(kScreenMark) + "=";
  std::vector<std::string> env;
  for (const std::string& e : environment)
    if (e.rfind("TERM=", 0) != 0 && e.rfind(mark, 0) != 0) env.push_back(e);
  env.push_back("TERM=dumb");
  env.push_back(mark + OwnMachineFile());
  gText = TerminalTextState();
  const HostPtyHooks hooks = {Output, Idle, 50000, PlatformWaitProgram};
  bool noTerminal = false;
  HostExecError e = HostExecOnPty(path, args, env, folder, hooks, status, noTerminal);
  const bool shown = ScreenViewActive();
  if (noTerminal) {
    // No pseudo-terminal to be had: the program gets the terminal itself.
    if (shown) ScreenViewRelease();
    e = HostExecWait(path, args, environment, folder, PlatformWaitProgram, status);
    if (shown) ScreenViewReclaim();
  }
  // The log is the run of the program that shows the screen (velk's run of
  // the interpreter); the interpreter's own runs inside it leave none.
  if (!shown) return e;
  ScreenViewRefresh(true);

  std::string log = "command:";
  for (const std::string& a : args) log += " " + a;
  log += "\n";
  log += e == HostExecError::kNone ? "exit code: " + std::to_string(status) + "\n" : "not started\n";
  if (!HostWriteWholeFile(LogPath(), log)) {
    const std::string line = "velkcmd.log: cannot be written as " + LogPath() + "\n";
    HostWrite(2, line.data(), line.size());
  }
  return e;
}
