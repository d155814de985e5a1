// Linux back end of program execution: posix_spawn with an argument vector
// (never a shell), waitpid, and the few facts about executables it needs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/host/host_exec.h"
#include "platform/host/host_sys.h"

extern char** environ;

namespace {

HostExecError ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return HostExecError::kNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return HostExecError::kDenied;
    case ENOEXEC: return HostExecError::kBadFormat;
    default: return HostExecError::kNoProcess;
  }
}

// While the program runs, Ctrl-C and Ctrl-\ belong to it, as with system():
// this process ignores them and puts its own handlers back afterwards.
struct KeepSignalsAway {
  struct sigaction oldInt {};
  struct sigaction oldQuit {};
  bool saved = false;
  KeepSignalsAway() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved = SysSigAction(SIGINT, &ignore, &oldInt) && SysSigAction(SIGQUIT, &ignore, &oldQuit);
  }
  ~KeepSignalsAway() {
    if (!saved) return;
    SysSigAction(SIGINT, &oldInt, nullptr);
    SysSigAction(SIGQUIT, &oldQuit, nullptr);
  }
};

// The attributes and file actions of one spawn, released in every case.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  bool attrReady = false;
  bool actionsReady = false;
  ~SpawnSetup() {
    if (attrReady) posix_spawnattr_destroy(&attr);
    if (actionsReady) posix_spawn_file_actions_destroy(&actions);
  }
};

// The stop key (Ctrl-Z) stops nothing while the program runs: this process
// waits for the program's end, and a stopped program in a group of its own
// would hold the terminal for ever. The program inherits the ignored signal.
struct IgnoreStopKey {
  struct sigaction old {};
  bool saved = false;
  IgnoreStopKey() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved = sigaction(SIGTSTP, &ignore, &old) == 0;
  }
  ~IgnoreStopKey() {
    if (saved) sigaction(SIGTSTP, &old, nullptr);
  }
};

// The program runs in a process group of its own, so that ending it ends
// whatever it started too. While it runs it owns the terminal, when this
// process had it in the foreground.
struct TerminalHandOver {
  bool handed = false;
  explicit TerminalHandOver(pid_t child) {
    if (!SysIsTerminal(0) || SysTerminalGroup(0) != getpgrp()) return;
    handed = SysSetTerminalGroup(0, child);
    // A program that read the terminal before it was its own has stopped.
    if (handed) SysKill(-child, SIGCONT);
  }
  ~TerminalHandOver() {
    if (handed) SysSetTerminalGroup(0, getpgrp());
  }
};

// Waits for the program's end. A signal that asks this process to end
// (recorded by the platform) ends the program's process group first: SIGTERM,
// then SIGKILL when it has not gone within two seconds.
bool WaitForProgram(pid_t pid, HostProgramWait wait, int& raw) {
  const int pidfd = SysPidfdOpen(pid);
  bool termSent = false;
  uint64_t killAfterUs = 0;
  bool ok = false;
  for (;;) {
    if (!termSent && HostSignalRecorded() != 0) {
      SysKill(-pid, SIGTERM);
      termSent = true;
      killAfterUs = HostMonotonicUs() + 2000000;
    }
    const pid_t done = SysWaitPid(pid, raw, WNOHANG);
    if (done == pid) {
      ok = true;
      break;
    }
    if (done < 0) break;
    // Sleep until the program ends, a signal comes, or the time to kill;
    // this program's devices (its timer, its serial receiver) are served
    // meanwhile, so that a remote's keys reach the program that runs.
    int fds[2];
    int n = 0;
    if (pidfd >= 0) fds[n++] = pidfd;
    if (!termSent && HostSignalFd() >= 0) fds[n++] = HostSignalFd();
    bool ready[2];
    uint64_t timeout = pidfd >= 0 ? ~uint64_t(0) : 50000;   // no pidfd: look now and then
    if (termSent) {
      const uint64_t now = HostMonotonicUs();
      if (now >= killAfterUs) {
        SysKill(-pid, SIGKILL);
        killAfterUs = ~uint64_t(0);
      } else if (killAfterUs - now < timeout) {
        timeout = killAfterUs - now;
      }
    }
    wait(fds, n, timeout, ready);
  }
  if (pidfd >= 0) SysClose(pidfd);
  return ok;
}

}  // namespace

HostExecError HostExecWait(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& folder,
                           HostProgramWait wait, int& status) {
  status = 0;
  SpawnSetup s;
  if (posix_spawnattr_init(&s.attr) != 0) return HostExecError::kNoProcess;
  s.attrReady = true;
  if (posix_spawn_file_actions_init(&s.actions) != 0) return HostExecError::kNoProcess;
  s.actionsReady = true;

  // The program starts with default signal handling and nothing blocked,
  // whatever this process has set up for itself.
  sigset_t defaults;
  sigset_t none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  if (posix_spawnattr_setsigdefault(&s.attr, &defaults) != 0 ||
      posix_spawnattr_setsigmask(&s.attr, &none) != 0 ||
      posix_spawnattr_setpgroup(&s.attr, 0) != 0 ||
      posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP) != 0)
    return HostExecError::kNoProcess;
  // Only the standard streams are handed on.
  if (posix_spawn_file_actions_addclosefrom_np(&s.actions, 3) != 0) return HostExecError::kNoProcess;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&s.actions, folder.c_str()) != 0)
    return HostExecError::kNoProcess;

  std::vector<char*> argv = HostArgPointers(args);
  const std::vector<std::string> childEnvironment = HostChildEnvironment(environment);
  std::vector<char*> envp = HostArgPointers(childEnvironment);
  KeepSignalsAway quiet;
  IgnoreStopKey noStop;
  pid_t pid = -1;
  const int rc = SysSpawn(pid, path.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
  if (rc != 0) return ErrorOfErrno(rc);

  int raw = 0;
  {
    TerminalHandOver terminal(pid);
    if (!WaitForProgram(pid, wait, raw)) return HostExecError::kNoProcess;
  }
  if (WIFEXITED(raw)) {
    status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status = 128 + WTERMSIG(raw);
  }
  return HostExecError::kNone;
}

std::vector<std::string> HostChildEnvironment(const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  env.reserve(environment.size() + 1);
  for (const std::string& e : environment)
    if (e.rfind("VELK_PARENT=", 0) != 0) env.push_back(e);
  env.push_back("VELK_PARENT=" + std::to_string(getpid()));
  return env;
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

std::string HostProgramFolder() {
  std::string path;
  if (!SysReadLink("/proc/self/exe", path) || path.empty()) return {};
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return {};
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

bool HostIsExecutable(const std::string& path) {
  struct stat st {};
  if (!SysFstatAt(AT_FDCWD, path.c_str(), st, 0) || !S_ISREG(st.st_mode)) return false;
  return SysAccess(path.c_str(), X_OK);
}

std::string HostFindOnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string list = path;
  size_t i = 0;
  while (i <= list.size()) {
    size_t j = list.find(':', i);
    if (j == std::string::npos) j = list.size();
    const std::string folder = list.substr(i, j - i);
    i = j + 1;
    // An empty or relative entry would depend on the host's current folder;
    // the interpreter has looked in the current DOS folder already, so such
    // entries are passed over.
    if (folder.empty() || folder[0] != '/') continue;
    if (HostIsExecutable(folder + "/" + name)) return folder;
  }
  return {};
}

std::vector<char*> HostArgPointers(const std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (const std::string& t : texts) p.push_back(const_cast<char*>(t.c_str()));
  p.push_back(nullptr);
  return p;
}
