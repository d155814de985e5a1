// Linux system calls of the host back ends, each wrapped once, with the fault
// table that tests arm.
#include "platform/host_sys.h"

#include <dirent.h>
#include <pthread.h>
#include <termios.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// System calls made (the clock and the local time are read without one).
uint64_t gCalls = 0;
// Wraps the system calls so that callers see a plain result while the errno and the call's name
// are saved for later questions. A typical wrapper counts itself, lets an armed test fault take
// the call, repeats it when a signal interrupts it, and hands a failure to SysFailed. The saved
// error, the counter and the fault table are process-wide and have no lock. Larger steps, such as
// replacing a whole file, are built from these wrappers, so armed faults reach them too.
int gErrno = 0;
const char* gCall = "";

// The next skip calls go through, then times calls fail with error; times of 0 means nothing is
// armed.
struct Fault {
  int error = 0;
  uint32_t times = 0;
  uint32_t skip = 0;
};
std::array<Fault, size_t(SysCall::kCount)> gFaults;

// Whether an armed fault takes this call; sets errno as the call would.
bool Injected(SysCall call) {
  // One slot can serve several wrappers: SysRead, SysReadSome and SysPread all use up the kRead
  // fault. With skip 2 and times 1, two reads pass, the third fails and the fourth passes again.
  Fault& f = gFaults[size_t(call)];
  if (f.times == 0) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  --f.times;
  errno = f.error;
  return true;
}

// Remembers the failing call; returns false (or -1 through the callers).
bool Failed(const char* call) {
  gErrno = errno;
  gCall = call;
  return false;
}

}  // namespace

uint64_t SysCallsMade() { return gCalls; }

// Success does not reset this, so it means something only after a wrapper has reported failure.
int SysLastErrno() { return gErrno; }

std::string SysLastErrorText() { return std::string(gCall) + ": " + std::strerror(gErrno); }

void SysFailNext(SysCall call, int error, uint32_t times, uint32_t skip) {
  gFaults[size_t(call)] = Fault{error, times, skip};
}

void SysClearFaults() { gFaults.fill(Fault{}); }

int SysOpenAt(int dirFd, const char* path, int flags, mode_t mode) {
  ++gCalls;
  if (Injected(SysCall::kOpen)) return Failed("open"), -1;
  int fd;
  do {
    fd = openat(dirFd, path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Failed("open");
  return fd;
}

bool SysClose(int fd) {
  ++gCalls;
  // Not retried on EINTR: on Linux the descriptor is gone anyway.
  if (Injected(SysCall::kClose)) {
    close(fd);
    return Failed("close");
  }
  return close(fd) == 0 || Failed("close");
}

long SysRead(int fd, void* buf, size_t n) {
  ++gCalls;
  if (Injected(SysCall::kRead)) return Failed("read"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, static_cast<char*>(buf) + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed("read"), -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  return long(done);
}

long SysReadSome(int fd, void* buf, size_t n) {
  ++gCalls;
  if (Injected(SysCall::kRead)) return Failed("read"), -1;
  for (;;) {
    const ssize_t got = read(fd, buf, n);
    if (got >= 0) return long(got);
    if (errno != EINTR) return Failed("read"), -1;
  }
}

long SysPread(int fd, void* buf, size_t n, int64_t offset) {
  ++gCalls;
  if (Injected(SysCall::kRead)) return Failed("pread"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, static_cast<char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed("pread"), -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  return long(done);
}

long SysWrite(int fd, const void* buf, size_t n) {
  ++gCalls;
  if (Injected(SysCall::kWrite)) return Failed("write"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t put = write(fd, static_cast<const char*>(buf) + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return Failed("write"), -1;
    }
    done += size_t(put);
  }
  return long(done);
}

long SysPwrite(int fd, const void* buf, size_t n, int64_t offset) {
  ++gCalls;
  if (Injected(SysCall::kWrite)) return Failed("pwrite"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t put = pwrite(fd, static_cast<const char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      return Failed("pwrite"), -1;
    }
    done += size_t(put);
  }
  return long(done);
}

int64_t SysLseek(int fd, int64_t offset, int whence) {
  ++gCalls;
  const off_t pos = lseek(fd, off_t(offset), whence);
  if (pos < 0) return Failed("lseek"), -1;
  return int64_t(pos);
}

bool SysFstat(int fd, struct stat& st) {
  ++gCalls;
  return fstat(fd, &st) == 0 || Failed("fstat");
}

bool SysFstatAt(int dirFd, const char* path, struct stat& st, int flags) {
  ++gCalls;
  return fstatat(dirFd, path, &st, flags) == 0 || Failed("fstatat");
}

bool SysFtruncate(int fd, int64_t length) {
  ++gCalls;
  int rc;
  do {
    rc = ftruncate(fd, off_t(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || Failed("ftruncate");
}

bool SysFsync(int fd) {
  ++gCalls;
  if (Injected(SysCall::kFsync)) return Failed("fsync");
  return fsync(fd) == 0 || Failed("fsync");
}

bool SysRenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  ++gCalls;
  if (Injected(SysCall::kRename)) return Failed("rename");
  return renameat2(fromDir, from, toDir, to, flags) == 0 || Failed("rename");
}

bool SysUnlinkAt(int dirFd, const char* path, int flags) {
  ++gCalls;
  if (Injected(SysCall::kUnlink)) return Failed("unlink");
  return unlinkat(dirFd, path, flags) == 0 || Failed("unlink");
}

bool SysMkdirAt(int dirFd, const char* path, mode_t mode) {
  ++gCalls;
  return mkdirat(dirFd, path, mode) == 0 || Failed("mkdir");
}

bool SysAccess(const char* path, int mode) {
  ++gCalls;
  return access(path, mode) == 0 || Failed("access");
}

bool SysRealPath(const char* path, std::string& real) {
  ++gCalls;
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return Failed("realpath");
  real = resolved;
  std::free(resolved);
  return true;
}

bool SysReadLink(const char* path, std::string& target) {
  ++gCalls;
  char buf[PATH_MAX];
  const ssize_t n = readlink(path, buf, sizeof buf);
  if (n < 0) return Failed("readlink");
  target.assign(buf, size_t(n));
  return true;
}

int SysOpenNoFollow(const std::string& path, int flags, mode_t mode, mode_t kind) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (!SysFstat(fd, st) || (st.st_mode & S_IFMT) != kind) {
    if ((st.st_mode & S_IFMT) != kind) {
      errno = EINVAL;
      Failed("open");
    }
    close(fd);
    return -1;
  }
  // Back to blocking reads and writes for a regular file or folder.
  const int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    Failed("fcntl");
    close(fd);
    return -1;
  }
  return fd;
}

bool SysReplaceWholeFile(const std::string& path, const std::string& data) {
  // The new file lies beside the old one, because a rename cannot cross file systems; the process
  // id keeps two processes from sharing a name.
  const std::string fresh = path + "." + std::to_string(getpid()) + ".new";
  // Clears a leftover of the same name, which would make the O_EXCL open fail. Usually there is
  // none, so the result is ignored.
  SysUnlinkAt(AT_FDCWD, fresh.c_str(), 0);
  const int fd = SysOpenAt(AT_FDCWD, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // The data is synced before the rename, so the final name is not switched to contents that may
  // not have reached the disk.
  const bool written = SysWrite(fd, data.data(), data.size()) == long(data.size()) && SysFsync(fd);
  const bool closed = SysClose(fd);
  if (!written || !closed || !SysRenameAt(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str())) {
    const int e = gErrno;
    // The direct call bypasses the fault table and the saved error, so the caller still learns why
    // the replacement failed.
    unlinkat(AT_FDCWD, fresh.c_str(), 0);
    gErrno = e;
    return false;
  }
  return true;
}

bool SysListDir(int dirFd, std::vector<SysDirEntry>& entries) {
  ++gCalls;
  entries.clear();
  // fdopendir takes the descriptor it is given: it reads a duplicate, so
  // the caller's stays open.
  const int own = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return Failed("fcntl");
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    Failed("fdopendir");
    close(own);
    return false;
  }
  rewinddir(dir);
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    entries.push_back(SysDirEntry{n, entry->d_type});
  }
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    errno = readError;
    return Failed("readdir");
  }
  return true;
}

bool SysIdentity(uid_t& user, gid_t& group, std::vector<gid_t>& groups) {
  ++gCalls;
  user = geteuid();
  group = getegid();
  const int n = getgroups(0, nullptr);
  if (n < 0) return Failed("getgroups");
  groups.resize(size_t(n));
  const int got = n == 0 ? 0 : getgroups(n, groups.data());
  if (got < 0) return Failed("getgroups");
  groups.resize(size_t(got));
  return true;
}

int SysSpawn(pid_t& pid, const char* path, const void* actions, const void* attr, char* const argv[],
             char* const envp[]) {
  ++gCalls;
  const int rc = posix_spawn(&pid, path, static_cast<const posix_spawn_file_actions_t*>(actions),
                             static_cast<const posix_spawnattr_t*>(attr), argv, envp);
  if (rc != 0) {
    errno = rc;
    Failed("posix_spawn");
  }
  return rc;
}

pid_t SysWaitPid(pid_t pid, int& status, int options) {
  ++gCalls;
  for (;;) {
    const pid_t done = waitpid(pid, &status, options);
    if (done >= 0) return done;
    if (errno != EINTR) return Failed("waitpid"), -1;
  }
}

bool SysSigAction(int sig, const struct sigaction* action, struct sigaction* old) {
  ++gCalls;
  return sigaction(sig, action, old) == 0 || Failed("sigaction");
}

bool SysKill(pid_t pid, int sig) {
  ++gCalls;
  return kill(pid, sig) == 0 || Failed("kill");
}

int SysPidfdOpen(pid_t pid) {
  ++gCalls;
  const int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) Failed("pidfd_open");
  return fd;
}

pid_t SysFork() {
  ++gCalls;
  const pid_t pid = fork();
  if (pid < 0) Failed("fork");
  return pid;
}

bool SysSetsid() {
  ++gCalls;
  return setsid() >= 0 || Failed("setsid");
}

bool SysDup2(int from, int to) {
  ++gCalls;
  for (;;) {
    if (dup2(from, to) >= 0) return true;
    if (errno != EINTR) return Failed("dup2");
  }
}

bool SysPipe(int fds[2], int flags) {
  ++gCalls;
  return pipe2(fds, O_CLOEXEC | flags) == 0 || Failed("pipe2");
}

bool SysIoctl(int fd, unsigned long request, void* arg) {
  ++gCalls;
  for (;;) {
    if (ioctl(fd, request, arg) == 0) return true;
    if (errno != EINTR) return Failed("ioctl");
  }
}

void* SysMmap(size_t size, int prot, int flags, int fd) {
  ++gCalls;
  void* p = mmap(nullptr, size, prot, flags, fd, 0);
  if (p == MAP_FAILED) return Failed("mmap"), nullptr;
  return p;
}

bool SysMunmap(void* p, size_t size) {
  ++gCalls;
  return munmap(p, size) == 0 || Failed("munmap");
}

bool SysFlock(int fd, int operation) {
  ++gCalls;
  for (;;) {
    if (flock(fd, operation) == 0) return true;
    if (errno != EINTR) return Failed("flock");
  }
}

int SysPoll(struct pollfd* fds, size_t count, int64_t timeoutNs) {
  ++gCalls;
  struct timespec ts{};
  struct timespec* limit = nullptr;
  if (timeoutNs >= 0) {
    ts = timespec{time_t(timeoutNs / 1000000000), long(timeoutNs % 1000000000)};
    limit = &ts;
  }
  const int rc = ppoll(fds, nfds_t(count), limit, nullptr);
  if (rc >= 0) return rc;
  if (errno == EINTR) return 0;   // a signal: the caller looks at it next
  return Failed("ppoll"), -1;
}

bool SysSleep(int64_t ns) {
  ++gCalls;
  struct timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
  while (nanosleep(&ts, &ts) != 0)
    if (errno != EINTR) return Failed("nanosleep");
  return true;
}

bool SysIsTerminal(int fd) { return isatty(fd) == 1; }

pid_t SysTerminalGroup(int fd) {
  ++gCalls;
  const pid_t group = tcgetpgrp(fd);
  if (group < 0) Failed("tcgetpgrp");
  return group;
}

bool SysSetTerminalGroup(int fd, pid_t group) {
  ++gCalls;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  const bool ok = tcsetpgrp(fd, group) == 0 || Failed("tcsetpgrp");
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

bool SysClockGetTime(int clock, int64_t& ns) {
  struct timespec ts;
  if (clock_gettime(clockid_t(clock), &ts) != 0) return Failed("clock_gettime");
  ns = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

bool SysLocalTime(int64_t sec, struct tm& parts) {
  const time_t when = time_t(sec);
  return localtime_r(&when, &parts) != nullptr || Failed("localtime_r");
}
