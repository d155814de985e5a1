// Linux system calls of the host back ends, each wrapped once: processes and
// signals, memory maps and locks, sockets and named pipes, waiting, the
// terminal's process group.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <cstring>

#include "platform/host/host_sys.h"
#include "platform/host/host_sys_internal.h"

// Wraps process, signal, memory, lock, wait and terminal calls in one shape: count the call, make
// it, and on failure have SysFailed record errno before false, -1 or nullptr goes back. SysSpawn
// differs by returning the error number itself, and SysIsTerminal neither counts nor records.
// Loops repeat only on EINTR, and the repeats are not counted.
bool SysIdentity(uid_t& user, gid_t& group, std::vector<gid_t>& groups) {
  ++gSysCalls;
  user = geteuid();
  group = getegid();
  const int n = getgroups(0, nullptr);
  if (n < 0) return SysFailed("getgroups");
  groups.resize(size_t(n));
  // A size of 0 would only ask for the count again, so no groups means no second call. The resize
  // below cuts the list to what this call really filled in.
  const int got = n == 0 ? 0 : getgroups(n, groups.data());
  if (got < 0) return SysFailed("getgroups");
  groups.resize(size_t(got));
  return true;
}

int SysSpawn(pid_t& pid, const char* path, const void* actions, const void* attr, char* const argv[],
             char* const envp[]) {
  ++gSysCalls;
  const int rc = posix_spawn(&pid, path, static_cast<const posix_spawn_file_actions_t*>(actions),
                             static_cast<const posix_spawnattr_t*>(attr), argv, envp);
  if (rc != 0) {
    // posix_spawn returns its error instead of setting errno, and SysFailed reads errno.
    errno = rc;
    SysFailed("posix_spawn");
  }
  return rc;
}

pid_t SysWaitPid(pid_t pid, int& status, int options) {
  ++gSysCalls;
  for (;;) {
    const pid_t done = waitpid(pid, &status, options);
    // With WNOHANG, 0 means that no child has changed state yet; it is passed on as it is.
    if (done >= 0) return done;
    if (errno != EINTR) return SysFailed("waitpid"), -1;
  }
}

bool SysSigAction(int sig, const struct sigaction* action, struct sigaction* old) {
  ++gSysCalls;
  return sigaction(sig, action, old) == 0 || SysFailed("sigaction");
}

bool SysKill(pid_t pid, int sig) {
  ++gSysCalls;
  return kill(pid, sig) == 0 || SysFailed("kill");
}

int SysPidfdOpen(pid_t pid) {
  ++gSysCalls;
  const int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) SysFailed("pidfd_open");
  return fd;
}

pid_t SysFork() {
  ++gSysCalls;
  const pid_t pid = fork();
  if (pid < 0) SysFailed("fork");
  return pid;
}

bool SysSetsid() {
  ++gSysCalls;
  return setsid() >= 0 || SysFailed("setsid");
}

bool SysDup2(int from, int to) {
  ++gSysCalls;
  for (;;) {
    // The copy does not inherit close-on-exec, so it stays open across an exec. When both numbers
    // are equal, dup2 changes nothing and the flag stays.
    if (dup2(from, to) >= 0) return true;
    if (errno != EINTR) return SysFailed("dup2");
  }
}

bool SysPipe(int fds[2], int flags) {
  ++gSysCalls;
  return pipe2(fds, O_CLOEXEC | flags) == 0 || SysFailed("pipe2");
}

bool SysMkfifoAt(int dirFd, const char* path, mode_t mode) {
  ++gSysCalls;
  return mkfifoat(dirFd, path, mode) == 0 || SysFailed("mkfifo");
}

bool SysIoctl(int fd, unsigned long request, void* arg) {
  ++gSysCalls;
  for (;;) {
    if (ioctl(fd, request, arg) == 0) return true;
    if (errno != EINTR) return SysFailed("ioctl");
  }
}

void* SysMmap(size_t size, int prot, int flags, int fd) {
  ++gSysCalls;
  void* p = mmap(nullptr, size, prot, flags, fd, 0);
  // mmap reports failure as MAP_FAILED, which is not null; callers get nullptr to test instead.
  if (p == MAP_FAILED) return SysFailed("mmap"), nullptr;
  return p;
}

bool SysMunmap(void* p, size_t size) {
  ++gSysCalls;
  return munmap(p, size) == 0 || SysFailed("munmap");
}

bool SysFlock(int fd, int operation) {
  ++gSysCalls;
  for (;;) {
    if (flock(fd, operation) == 0) return true;
    // With LOCK_NB, a lock held elsewhere gives EWOULDBLOCK, which ends the loop at once as a
    // failure.
    if (errno != EINTR) return SysFailed("flock");
  }
}

int SysPoll(struct pollfd* fds, size_t count, int64_t timeoutNs) {
  ++gSysCalls;
  struct timespec ts{};
  struct timespec* limit = nullptr;
  if (timeoutNs >= 0) {
    // 1500000000 ns becomes 1 s and 500000000 ns. A timeout of 0 only looks and returns; a
    // negative one leaves limit null, which waits without end.
    ts = timespec{time_t(timeoutNs / 1000000000), long(timeoutNs % 1000000000)};
    limit = &ts;
  }
  const int rc = ppoll(fds, nfds_t(count), limit, nullptr);
  if (rc >= 0) return rc;
  if (errno == EINTR) return 0;   // a signal: the caller looks at it next
  return SysFailed("ppoll"), -1;
}

bool SysSleep(int64_t ns) {
  ++gSysCalls;
  struct timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
  // nanosleep writes the time left back into ts, so after a signal only the rest is slept, not the
  // whole time again.
  while (nanosleep(&ts, &ts) != 0)
    if (errno != EINTR) return SysFailed("nanosleep");
  return true;
}

bool SysIsTerminal(int fd) { return isatty(fd) == 1; }

pid_t SysTerminalGroup(int fd) {
  ++gSysCalls;
  const pid_t group = tcgetpgrp(fd);
  if (group < 0) SysFailed("tcgetpgrp");
  return group;
}

bool SysSetTerminalGroup(int fd, pid_t group) {
  ++gSysCalls;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  // A background process that calls tcsetpgrp is sent SIGTTOU, which would stop it. The mask
  // changes for this thread only, and the old one is put back whether the call worked or not.
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  const bool ok = tcsetpgrp(fd, group) == 0 || SysFailed("tcsetpgrp");
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

bool SysTerminalModes(int fd, struct termios& modes) {
  ++gSysCalls;
  return tcgetattr(fd, &modes) == 0 || SysFailed("tcgetattr");
}

bool SysSetTerminalModes(int fd, const struct termios& modes) {
  ++gSysCalls;
  for (;;) {
    if (tcsetattr(fd, TCSANOW, &modes) == 0) return true;
    if (errno != EINTR) return SysFailed("tcsetattr");
  }
}

bool SysOpenPty(int& master, std::string& other) {
  ++gSysCalls;
  // O_NOCTTY keeps the new terminal from becoming this process's controlling one.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) return SysFailed("posix_openpt");
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    // Recorded before close, which may change errno. A failure of any of the three steps is
    // reported under this one name.
    SysFailed("grantpt");
    close(master);
    master = -1;
    return false;
  }
  other = name;
  return true;
}
