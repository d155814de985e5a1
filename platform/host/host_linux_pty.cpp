// Linux back end of running an outside program on a pseudo-terminal of its
// own while this program keeps the real terminal on its own screen: the
// program's output is handed to the caller (which puts it into the text
// screen), the keys typed on the real terminal go to the program, and the
// stop and interrupt keys reach the program through its own terminal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_exec.h"
#include "platform/host/host_sys.h"

namespace {

HostExecError ErrorOf(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return HostExecError::kNotFound;
    case EACCES:
    case EPERM: return HostExecError::kDenied;
    case ENOEXEC: return HostExecError::kBadFormat;
    default: return HostExecError::kNoProcess;
  }
}

// Descriptors and settings of one run, given back in every case.
struct PtyRun {
  int master = -1;
  int slave = -1;   // held while the program runs: its output never ends early
  int pidfd = -1;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  bool attrReady = false, actionsReady = false;
  termios saved{};
  bool termChanged = false;
  ~PtyRun() {
    if (termChanged) SysSetTerminalModes(0, saved);
    if (attrReady) posix_spawnattr_destroy(&attr);
    if (actionsReady) posix_spawn_file_actions_destroy(&actions);
    if (pidfd >= 0) SysClose(pidfd);
    if (slave >= 0) SysClose(slave);
    if (master >= 0) SysClose(master);
  }
};

// Reads what the program wrote (at most 64 KB a call, so that a program
// that writes without end still lets its keys and signals through); false
// once its side has closed.
bool CopyOutput(int master, const HostPtyHooks& hooks) {
  char buf[4096];
  for (int reads = 0; reads < 16; ++reads) {
    const long n = SysReadSome(master, buf, sizeof buf);
    if (n > 0) {
      hooks.output(buf, size_t(n));
      continue;
    }
    return n < 0 && SysLastErrno() == EAGAIN;
  }
  return true;
}

// Hands the keys typed on the real terminal to the program (dropped when
// its terminal's input is full).
void CopyInput(int master) {
  char buf[256];
  const long n = SysReadSome(0, buf, sizeof buf);
  if (n <= 0) return;
  // The program's terminal takes what it has room for; the rest is dropped.
  SysWrite(master, buf, size_t(n));
}

}  // namespace

HostExecError HostExecOnPty(const std::string& path, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment, const std::string& folder,
                            const HostPtyHooks& hooks, int& status, bool& noTerminal) {
  status = 0;
  noTerminal = true;
  PtyRun r;
  std::string slave;
  if (!SysOpenPty(r.master, slave)) return HostExecError::kNoProcess;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (!SysIoctl(r.master, TIOCSWINSZ, &size)) return HostExecError::kNoProcess;
  r.slave = SysOpenAt(AT_FDCWD, slave.c_str(), O_RDWR | O_NOCTTY);
  if (r.slave < 0) return HostExecError::kNoProcess;
  noTerminal = false;

  if (posix_spawnattr_init(&r.attr) != 0) return HostExecError::kNoProcess;
  r.attrReady = true;
  if (posix_spawn_file_actions_init(&r.actions) != 0) return HostExecError::kNoProcess;
  r.actionsReady = true;
  // A session of its own, whose controlling terminal is the pseudo-terminal
  // it opens first; default signal handling and nothing blocked.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGCONT, SIGWINCH})
    sigaddset(&defaults, sig);
  sigemptyset(&none);
  if (posix_spawnattr_setsigdefault(&r.attr, &defaults) != 0 || posix_spawnattr_setsigmask(&r.attr, &none) != 0 ||
      posix_spawnattr_setflags(&r.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) != 0)
    return HostExecError::kNoProcess;
  if (posix_spawn_file_actions_addopen(&r.actions, 0, slave.c_str(), O_RDWR, 0) != 0 ||
      posix_spawn_file_actions_adddup2(&r.actions, 0, 1) != 0 ||
      posix_spawn_file_actions_adddup2(&r.actions, 0, 2) != 0 ||
      posix_spawn_file_actions_addclosefrom_np(&r.actions, 3) != 0)
    return HostExecError::kNoProcess;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&r.actions, folder.c_str()) != 0)
    return HostExecError::kNoProcess;

  // Ctrl-C, Ctrl-\ and Ctrl-Z are bytes for the program's terminal now,
  // which turns them into its signals; this process keeps running.
  const bool terminalIn = SysIsTerminal(0);
  if (terminalIn && SysTerminalModes(0, r.saved)) {
    termios t = r.saved;
    t.c_lflag &= tcflag_t(~ISIG);
    r.termChanged = SysSetTerminalModes(0, t);
  }

  std::vector<char*> argv = HostArgPointers(args);
  const std::vector<std::string> childEnvironment = HostChildEnvironment(environment);
  std::vector<char*> envp = HostArgPointers(childEnvironment);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &r.actions, &r.attr, argv.data(), envp.data());
  if (rc != 0) return ErrorOf(rc);
  r.pidfd = SysPidfdOpen(pid);

  bool outputOpen = true;
  bool termSent = false;
  uint64_t killAfterUs = ~uint64_t(0);
  int raw = 0;
  bool ended = false;
  uint64_t nextIdle = HostMonotonicUs() + hooks.idleEveryUs;
  for (;;) {
    if (outputOpen) outputOpen = CopyOutput(r.master, hooks);
    const pid_t done = SysWaitPid(pid, raw, WNOHANG);
    if (done == pid) {
      ended = true;
      break;
    }
    if (done < 0) break;
    // A signal that asks this process to end ends the program first.
    if (!termSent && HostSignalRecorded() != 0) {
      SysKill(-pid, SIGTERM);
      termSent = true;
      killAfterUs = HostMonotonicUs() + 2000000;
    }
    const uint64_t now = HostMonotonicUs();
    if (now >= killAfterUs) {
      SysKill(-pid, SIGKILL);
      killAfterUs = ~uint64_t(0);
    }
    if (now >= nextIdle) {
      hooks.idle();
      nextIdle = now + hooks.idleEveryUs;
    }
    int fds[4];
    int n = 0;
    if (outputOpen) fds[n++] = r.master;
    const int inputAt = terminalIn && !termSent ? n : -1;
    if (inputAt >= 0) fds[n++] = 0;
    if (r.pidfd >= 0) fds[n++] = r.pidfd;
    if (!termSent && HostSignalFd() >= 0) fds[n++] = HostSignalFd();
    uint64_t wake = nextIdle;
    if (killAfterUs < wake) wake = killAfterUs;
    if (r.pidfd < 0 && now + 50000 < wake) wake = now + 50000;   // no pidfd: look now and then
    bool ready[4] = {};
    // This program's devices are served while it sleeps (its receiver's
    // keys reach the program through the shared keyboard buffer).
    hooks.wait(fds, n, wake > now ? wake - now : 0, ready);
    if (inputAt >= 0 && ready[inputAt]) CopyInput(r.master);
  }
  // What the program wrote last, before its terminal goes.
  for (int k = 0; k < 64 && outputOpen; ++k) outputOpen = CopyOutput(r.master, hooks);
  if (!ended) return HostExecError::kNoProcess;
  if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) status = 128 + WTERMSIG(raw);
  return HostExecError::kNone;
}
