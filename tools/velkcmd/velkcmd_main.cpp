// velkcmd: the command interpreter of the small PC, what COMMAND.COM is on
// DOS. velk starts it to run the player and the commands of its menus.
//
//   velkcmd /C command line    runs the one command and ends with its code
//   velkcmd                    shows a prompt and runs lines until EXIT
//
// Built-in commands: DIR [path], CD [path] (also CHDIR, CD.., CD\), a drive
// change such as D:, ECHO [text], TYPE file, CLS, EXIT. Any other first word
// names a program: a DOS path through the drive table, or a bare name looked
// up in the current folder and then on the host PATH. A word holding "/" or
// ".." is "Bad command or file name": no host path, so no word of data, ever
// names a program outside the drives. The rest of the line is split at
// blanks and handed over unchanged as separate arguments; no host shell ever
// sees it.
//
// Started by velk while velk shows the PC screen on a terminal, the
// interpreter's terminal is a pseudo-terminal whose output velk copies into
// that screen (exec_terminal.h). On the same shared machine it writes the
// screen itself and keeps its lines off that terminal, so that each reaches
// the screen once; its programs run on a pseudo-terminal of its own, their
// output copied into the screen before its next line. A /C command whose
// output is the interpreter's own (DIR, TYPE, a message) waits for a key
// there, or velk's menu would draw over it at once.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/setup/machine_setup.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/screen_view.h"
#include "platform/dos/dos.h"
#include "platform/dos/exec.h"
#include "platform/dos/exec_terminal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "tools/velkcmd/command_line.h"

namespace {

std::string CurrentFolder() {
  return std::string(1, char('A' + DosGetDrive())) + ":\\" + DosGetCurDir(0);
}

// The interpreter starts in the DOS folder of the host folder it was started
// in, which is where velk's current DOS folder was.
void StartInHostFolder() {
  const std::string here = DosPathOfHost(".");
  if (here.size() < 3) return;
  DosSelectDisk(uint8_t(here[0] - 'A'));
  DosChDir(here);
}

// "MM-DD-YY  HH:MM" of a DOS packed date and time.
std::string DateTimeText(uint16_t date, uint16_t time) {
  auto two = [](unsigned v) { return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10); };
  const unsigned year = 1980 + (date >> 9);
  return two((date >> 5) & 15) + "-" + two(date & 31) + "-" + two(year % 100) + "  " + two(time >> 11) + ":" +
         two((time >> 5) & 63);
}

std::string PadRight(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
std::string PadLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The drive a pattern names with its letter ("E:..."); false when it names none.
bool PatternDrive(const std::string& pattern, uint8_t& drive) {
  if (pattern.size() < 2 || pattern[1] != ':' || Upper(pattern[0]) < 'A' || Upper(pattern[0]) > 'Z') return false;
  drive = uint8_t(Upper(pattern[0]) - 'A');
  return true;
}

// The folder a DIR pattern lists, as DOS names it: "E:\" for "E:" and
// "E:\*.CDW", "C:\MUSIC" for "MUSIC\*.*" in C:\. "." and ".." steps are
// taken; the pattern's file part is left off.
std::string ListedFolder(const std::string& pattern) {
  uint8_t drive = DosGetDrive();
  size_t at = 0;
  if (PatternDrive(pattern, drive)) at = 2;
  std::vector<std::string> steps;
  auto walk = [&steps](const std::string& path) {
    size_t i = 0;
    while (i <= path.size()) {
      size_t end = path.find('\\', i);
      if (end == std::string::npos) end = path.size();
      const std::string step = path.substr(i, end - i);
      if (step == "..") {
        if (!steps.empty()) steps.pop_back();
      } else if (!step.empty() && step != ".") {
        steps.push_back(step);
      }
      i = end + 1;
    }
  };
  const size_t lastSlash = pattern.find_last_of('\\');
  const bool fromRoot = at < pattern.size() && pattern[at] == '\\';
  if (!fromRoot) walk(DosGetCurDir(uint8_t(drive + 1)));
  if (lastSlash != std::string::npos && lastSlash >= at) walk(pattern.substr(at, lastSlash - at));
  std::string folder = std::string(1, char('A' + drive)) + ":";
  if (steps.empty()) folder += "\\";
  for (const std::string& step : steps) folder += "\\" + step;
  for (char& c : folder) c = Upper(c);
  return folder;
}

int Dir(const std::string& arg) {
  std::string pattern = arg.empty() ? std::string("*.*") : arg;
  DosSearchRec rec;
  // A folder named alone lists what is inside it.
  if (pattern.find_first_of("*?") == std::string::npos && DosFindFirst(pattern, kAttrDirectory, rec)) {
    const bool folder = (rec.attr & kAttrDirectory) != 0;
    DosFindClose(rec);
    if (folder) pattern += pattern.back() == '\\' || pattern.back() == ':' ? "*.*" : "\\*.*";
  } else if (!pattern.empty() && (pattern.back() == '\\' || pattern.back() == ':')) {
    pattern += "*.*";
  }
  uint8_t drive = 0;
  if (PatternDrive(pattern, drive) && !DosDriveMapped(drive)) {
    ConWriteLine("Invalid drive specification");
    return 1;
  }
  ConWriteLine();
  ConWriteLine(" Directory of " + ListedFolder(pattern));
  ConWriteLine();
  uint32_t files = 0;
  uint32_t bytes = 0;
  const uint8_t attr = kAttrDirectory | kAttrReadOnly | kAttrArchive;
  bool found = DosFindFirst(pattern, attr, rec);
  if (!found) {
    ConWriteLine("File not found");
    return 1;
  }
  while (found) {
    const size_t dot = rec.name == "." || rec.name == ".." ? std::string::npos : rec.name.find('.');
    const std::string base = rec.name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : rec.name.substr(dot + 1);
    std::string line = PadRight(base, 9) + PadRight(ext, 4);
    if (rec.attr & kAttrDirectory) {
      line += "<DIR>         ";
    } else {
      line += PadLeft(std::to_string(rec.size), 13) + " ";
      ++files;
      bytes += rec.size;
    }
    ConWriteLine(line + DateTimeText(rec.date, rec.time));
    found = DosFindNext(rec);
  }
  ConWriteLine(PadLeft(std::to_string(files), 9) + " file(s) " + PadLeft(std::to_string(bytes), 14) + " bytes");
  return 0;
}

int Cd(const std::string& arg) {
  if (arg.empty()) {
    ConWriteLine(CurrentFolder());
    return 0;
  }
  if (!DosChDir(arg)) {
    ConWriteLine("Invalid directory");
    return 1;
  }
  return 0;
}

int Type(const std::string& arg) {
  if (arg.empty()) {
    ConWriteLine("Required parameter missing");
    return 1;
  }
  const DosHandle h = DosOpen(arg, kOpenRead);
  if (h == kNoFile) {
    ConWriteLine("File not found - " + arg);
    return 1;
  }
  std::string line;
  while (DosReadLine(h, line)) ConWriteLine(line);
  DosClose(h);
  return 0;
}

int SelectDrive(char letter) {
  const uint8_t drive = uint8_t(letter - 'A');
  if (!DosDriveMapped(drive)) {
    ConWriteLine("Invalid drive specification");
    return 1;
  }
  DosSelectDisk(drive);
  return 0;
}

// Whether the last command ran a program (whose output, if any, the user
// watched while it ran), rather than writing the interpreter's own lines.
bool gProgramRan = false;

int RunExternal(const std::string& word, const std::string& rest) {
  const std::string program = ExecFindProgram(word);
  if (program.empty()) {
    ConWriteLine("Bad command or file name");
    return 1;
  }
  // On a terminal the program writes into the PC screen (a terminal of
  // its own), as a DOS program would.
  uint8_t exitCode = 0;
  const uint16_t error = DosExec(program, rest, exitCode);
  switch (error) {
    case kDosOk: gProgramRan = true; return exitCode;
    case kDosFileNotFound:
    case kDosPathNotFound: ConWriteLine("Bad command or file name"); return 1;
    case kDosAccessDenied: ConWriteLine("Access denied"); return 1;
    case kDosInvalidFormat: ConWriteLine("Cannot execute " + word); return 1;
    default: ConWriteLine("Not enough memory"); return 1;
  }
}

bool gExitRequested = false;

// Runs one command line; the result is its exit code.
int RunLine(const std::string& input) {
  gProgramRan = false;
  const CommandLineParts parts = CommandLineSplit(input);
  if (parts.word.empty()) return 0;
  const std::string& word = parts.word;
  const std::string& rest = parts.rest;
  const std::string& command = parts.command;
  if (command == "EXIT") {
    gExitRequested = true;
    return 0;
  }
  if (command == "ECHO") {
    ConWriteLine(rest.empty() ? std::string("ECHO is on.") : rest);
    return 0;
  }
  if (command == "CD" || command == "CHDIR") return Cd(CommandTrimBlanks(rest));
  if (command == "DIR") return Dir(CommandTrimBlanks(rest));
  if (command == "TYPE") return Type(CommandTrimBlanks(rest));
  if (command == "CLS") {
    ConClear();
    return 0;
  }
  if (command.size() == 2 && command[1] == ':' && command[0] >= 'A' && command[0] <= 'Z' && rest.empty())
    return SelectDrive(command[0]);
  return RunExternal(word, rest);
}

// The machine as velk's settings describe it, without the parallel-port
// devices: the interpreter drives no display, and a pass-through port to real
// hardware stays with velk, which holds it while the interpreter runs.
void StartMachine() {
  std::string error;
  bool ok = MachineSettingsLoad(error);
  if (ok) {
    for (std::string& lpt : MachineSettings().lpt) lpt = "none";
    ok = MachineStartFromRecord(error);
  }
  if (!ok) {
    std::fprintf(stderr, "velkcmd: machine settings: %s\n", error.c_str());
    PlatformExit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartMachine();
  // On velk's pseudo-terminal of the same machine every line is on the
  // screen already.
  const bool ownScreen = ExecSharesShownScreen();
  if (ownScreen) ConSetStdoutEcho(false);
  StartInHostFolder();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  std::string line;
  if (CommandLineOfArgs(args, line)) {
    // One command writes plain lines, also on a terminal, so that its
    // output stays readable after it has ended.
    if (ScreenViewActive()) ScreenViewRelease();
    ConSetStdoutEcho(!ownScreen);
    const int code = RunLine(line);
    if (ExecOnShownScreen() && !gProgramRan) {
      ConWriteLine("Press any key to continue . . .");
      BiosReadKey();
    }
    PlatformExit(code);
  }

  ConWriteLine();
  ConWriteLine("velkcmd: type EXIT to return.");
  while (!gExitRequested) {
    ConWrite(CurrentFolder() + ">");
    RunLine(ConReadLine());
  }
  PlatformExit(0);
}
