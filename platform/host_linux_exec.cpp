// Linux back end of program execution: posix_spawn with an argument vector
// (never a shell), waitpid, and the few facts about executables it needs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host_exec.h"
#include "platform/host_sys.h"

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

std::vector<char*> PointersOf(const std::vector<std::string>& texts) {
  std::vector<char*> p;
  p.reserve(texts.size() + 1);
  for (const std::string& t : texts) p.push_back(const_cast<char*>(t.c_str()));
  p.push_back(nullptr);
  return p;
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

}  // namespace

HostExecError HostExecWait(const std::string& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const std::string& folder,
                           int& status) {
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
      posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) != 0)
    return HostExecError::kNoProcess;
  // Only the standard streams are handed on.
  if (posix_spawn_file_actions_addclosefrom_np(&s.actions, 3) != 0) return HostExecError::kNoProcess;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&s.actions, folder.c_str()) != 0)
    return HostExecError::kNoProcess;

  std::vector<char*> argv = PointersOf(args);
  std::vector<char*> envp = PointersOf(environment);
  KeepSignalsAway quiet;
  pid_t pid = -1;
  const int rc = SysSpawn(pid, path.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
  if (rc != 0) return ErrorOfErrno(rc);

  int raw = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &raw, 0);
    if (done == pid) break;
    if (done < 0 && errno == EINTR) continue;
    return HostExecError::kNoProcess;
  }
  if (WIFEXITED(raw)) {
    status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status = 128 + WTERMSIG(raw);
  }
  return HostExecError::kNone;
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
