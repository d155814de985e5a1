// Program execution over the host: DOS paths through the drive table, the
// command tail as separate arguments, the machine settings passed on in the
// environment.
#include "platform/dos/exec.h"
#include "platform/machine/wait.h"

#include "platform/dos/cdrom.h"
#include "platform/dos/dos.h"
#include "platform/dos/exec_terminal.h"
#include "platform/host/host_exec.h"
#include "platform/machine/clock.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// "C:\" for drive 2.
std::string DriveRoot(uint8_t drive) { return std::string(1, char('A' + drive)) + ":\\"; }

// The drive table as VELK_DRIVES writes it, each drive by its host folder. A
// folder whose name holds the table's separator cannot be written into it
// and is left out rather than handed on as a wrong folder.
std::string DriveTable() {
  std::string table;
  for (uint8_t d = 0; d < 26; ++d) {
    // CD drives come with VELK_CDROM, which the program inherits.
    if (!DosDriveMapped(d) || CdromIsDrive(d)) continue;
    const std::string host = DosHostPath(DriveRoot(d));
    if (host.empty() || host.find(';') != std::string::npos) continue;
    if (!table.empty()) table += ";";
    table += std::string(1, char('A' + d)) + "=" + host;
  }
  return table;
}

bool Named(const std::string& entry, const char* name) {
  const std::string prefix = std::string(name) + "=";
  return entry.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (const std::string& e : HostEnvironment()) {
    if (Named(e, "VELK_DRIVES") || Named(e, "VELK_KEYS") || Named(e, "VELK_DUMP")) continue;
    env.push_back(e);
  }
  env.push_back("VELK_DRIVES=" + DriveTable());
  return env;
}

// The host folder of the current DOS folder, where the program starts.
std::string CurrentHostFolder() {
  const uint8_t drive = DosGetDrive();
  return DosHostPath(DriveRoot(drive) + DosGetCurDir(0));
}

// A host path as given; one that is relative is taken from the current DOS
// folder, where the program also starts.
std::string AbsoluteHostPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string folder = CurrentHostFolder();
  return folder.empty() ? std::string() : folder + "/" + path;
}

uint16_t DosErrorOf(HostExecError e) {
  switch (e) {
    case HostExecError::kNone: return kDosOk;
    case HostExecError::kNotFound: return kDosFileNotFound;
    case HostExecError::kDenied: return kDosAccessDenied;
    case HostExecError::kBadFormat: return kDosInvalidFormat;
    case HostExecError::kNoProcess: return kDosNotEnoughMemory;
  }
  return kDosNotEnoughMemory;
}

}  // namespace

std::vector<std::string> ExecSplitTail(const std::string& commandTail) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < commandTail.size()) {
    while (i < commandTail.size() && IsBlank(commandTail[i])) ++i;
    const size_t start = i;
    while (i < commandTail.size() && !IsBlank(commandTail[i])) ++i;
    if (i > start) args.push_back(commandTail.substr(start, i - start));
  }
  return args;
}

uint16_t DosExec(const std::string& program, const std::string& commandTail, uint8_t& exitCode) {
  exitCode = 0;
  if (program.empty()) return kDosFileNotFound;
  std::string host;
  if (program.find('/') != std::string::npos) {
    host = AbsoluteHostPath(program);
    if (host.empty()) return kDosPathNotFound;
  } else {
    if (!DosFileExists(program)) {
      return DosLastError() == kDosPathNotFound ? kDosPathNotFound : kDosFileNotFound;
    }
    host = DosHostPath(program);
    if (host.empty()) return kDosFileNotFound;
  }
  std::vector<std::string> args = ExecSplitTail(commandTail);
  args.insert(args.begin(), program);
  int status = 0;
  // While the program runs it is the foreground of a shared virtual clock:
  // this program follows its time, tick by tick.
  const bool follow = !ClockFollowing();
  if (follow) ClockFollowStart();
  // On the jukebox's own terminal the program gets a terminal of its own,
  // whose output goes into the text screen (exec_terminal.cpp).
  const HostExecError e = ExecOnTerminalNow()
                              ? ExecOnTerminal(host, args, ChildEnvironment(), CurrentHostFolder(), status)
                              : HostExecWait(host, args, ChildEnvironment(), CurrentHostFolder(), PlatformWaitProgram, status);
  if (follow) ClockFollowStop();
  if (e != HostExecError::kNone) return DosErrorOf(e);
  exitCode = uint8_t(status & 0xFF);
  return kDosOk;
}

std::string ExecDefaultInterpreter() {
  const std::string folder = HostProgramFolder();
  if (folder.empty()) return {};
  const std::string path = folder + "/velkcmd";
  return HostIsExecutable(path) ? path : std::string();
}

std::string ExecFindProgram(const std::string& name) {
  // A program is named the DOS way only: a host path ("/usr/bin/x",
  // "../../x") would let a word of data run any program of the host.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
  const size_t lastPart = name.find_last_of(":\\");
  const bool hasExtension =
      name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1) != std::string::npos;
  std::vector<std::string> candidates = {name};
  if (!hasExtension) {
    candidates.push_back(name + ".COM");
    candidates.push_back(name + ".EXE");
  }
  for (const std::string& c : candidates) {
    if (DosFileExists(c)) return c;
  }
  if (lastPart != std::string::npos) return {};
  std::string folder = HostFindOnPath(name);
  if (!folder.empty()) return folder + "/" + name;
  std::string lower = name;
  for (char& c : lower) c = Lower(c);
  folder = HostFindOnPath(lower);
  if (!folder.empty()) return folder + "/" + lower;
  return {};
}
