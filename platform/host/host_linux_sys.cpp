// Linux system calls of the host back ends, each wrapped once, with the fault
// table that tests arm.
#include "platform/host/host_sys.h"
#include "platform/host/host_sys_internal.h"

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

// Success does not clear this pair, so it means something only right after a wrapper has reported
// failure.
int gErrno = 0;
// Only the pointer is kept, so SysFailed must be given text that outlives the call, such as a
// literal.
const char* gCall = "";

struct Fault {
  int error = 0;
  uint32_t times = 0;
  uint32_t skip = 0;
};
// One slot for each kind of call. They start with times at 0, which means nothing is armed.
std::array<Fault, size_t(SysCall::kCount)> gFaults;

// Whether an armed fault takes this call; sets errno as the call would.
bool Injected(SysCall call) {
  // Skipped calls are used up first, then the failing ones: with skip 2 and times 1 the first two
  // calls go through, the third fails and the fourth goes through again.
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

}  // namespace

// System calls made (the clock and the local time are read without one).
uint64_t gSysCalls = 0;

// Must run before anything else can change errno. The constant false lets wrappers write `rc == 0
// || SysFailed(...)`, and those that return a number put -1 after a comma.
bool SysFailed(const char* call) {
  gErrno = errno;
  gCall = call;
  return false;
}

uint64_t SysCallsMade() { return gSysCalls; }

int SysLastErrno() { return gErrno; }

// Reads like "open: No such file or directory".
std::string SysLastErrorText() { return std::string(gCall) + ": " + std::strerror(gErrno); }

// Replaces whatever was armed for this kind. Reads share one count, so SysRead, SysReadSome and
// SysPread all use up the same fault, as SysWrite and SysPwrite do for writes. The call must be
// below kCount, since it indexes the table.
void SysFailNext(SysCall call, int error, uint32_t times, uint32_t skip) {
  gFaults[size_t(call)] = Fault{error, times, skip};
}

void SysClearFaults() { gFaults.fill(Fault{}); }

// O_CLOEXEC is added in every case, so programs started later do not inherit the descriptor. The
// mode matters only when a file is created.
int SysOpenAt(int dirFd, const char* path, int flags, mode_t mode) {
  ++gSysCalls;
  if (Injected(SysCall::kOpen)) return SysFailed("open"), -1;
  int fd;
  do {
    fd = openat(dirFd, path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) SysFailed("open");
  return fd;
}

bool SysClose(int fd) {
  ++gSysCalls;
  // Not retried on EINTR: on Linux the descriptor is gone anyway.
  if (Injected(SysCall::kClose)) {
    // The descriptor is really closed even when failure is pretended, so an armed fault does not
    // leak it.
    close(fd);
    return SysFailed("close");
  }
  return close(fd) == 0 || SysFailed("close");
}

// Reads on until n bytes are there or the input ends, so a short count means the end. An error
// after some bytes still returns -1, and their number is lost.
long SysRead(int fd, void* buf, size_t n) {
  ++gSysCalls;
  if (Injected(SysCall::kRead)) return SysFailed("read"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, static_cast<char*>(buf) + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return SysFailed("read"), -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  return long(done);
}

// Returns after the first successful read, however short, which suits terminals and pipes where
// filling the buffer could wait for long. 0 is the end of input; on a non-blocking descriptor with
// nothing to read it returns -1 with EAGAIN, which CopyOutput relies on.
long SysReadSome(int fd, void* buf, size_t n) {
  ++gSysCalls;
  if (Injected(SysCall::kRead)) return SysFailed("read"), -1;
  for (;;) {
    const ssize_t got = read(fd, buf, n);
    if (got >= 0) return long(got);
    if (errno != EINTR) return SysFailed("read"), -1;
  }
}

long SysPread(int fd, void* buf, size_t n, int64_t offset) {
  ++gSysCalls;
  if (Injected(SysCall::kRead)) return SysFailed("pread"), -1;
  size_t done = 0;
  while (done < n) {
    // Continues behind what has arrived: if 300 of 1000 bytes come from offset 4096, the next call
    // asks for 700 at 4396. The descriptor's own position does not move.
    const ssize_t got = pread(fd, static_cast<char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return SysFailed("pread"), -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  return long(done);
}

// A partial write is continued, so the result is n or -1. After -1 some of the bytes may already
// have gone out.
long SysWrite(int fd, const void* buf, size_t n) {
  ++gSysCalls;
  if (Injected(SysCall::kWrite)) return SysFailed("write"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t put = write(fd, static_cast<const char*>(buf) + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return SysFailed("write"), -1;
    }
    done += size_t(put);
  }
  return long(done);
}

long SysPwrite(int fd, const void* buf, size_t n, int64_t offset) {
  ++gSysCalls;
  if (Injected(SysCall::kWrite)) return SysFailed("pwrite"), -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t put = pwrite(fd, static_cast<const char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      return SysFailed("pwrite"), -1;
    }
    done += size_t(put);
  }
  return long(done);
}

int64_t SysLseek(int fd, int64_t offset, int whence) {
  ++gSysCalls;
  const off_t pos = lseek(fd, off_t(offset), whence);
  if (pos < 0) return SysFailed("lseek"), -1;
  return int64_t(pos);
}

bool SysFstat(int fd, struct stat& st) {
  ++gSysCalls;
  return fstat(fd, &st) == 0 || SysFailed("fstat");
}

bool SysFstatAt(int dirFd, const char* path, struct stat& st, int flags) {
  ++gSysCalls;
  return fstatat(dirFd, path, &st, flags) == 0 || SysFailed("fstatat");
}

bool SysFtruncate(int fd, int64_t length) {
  ++gSysCalls;
  int rc;
  do {
    rc = ftruncate(fd, off_t(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || SysFailed("ftruncate");
}

bool SysFsync(int fd) {
  ++gSysCalls;
  if (Injected(SysCall::kFsync)) return SysFailed("fsync");
  return fsync(fd) == 0 || SysFailed("fsync");
}

bool SysRenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  ++gSysCalls;
  if (Injected(SysCall::kRename)) return SysFailed("rename");
  // renameat2 is used for its flags, such as RENAME_NOREPLACE; a file system that does not support
  // a flag answers EINVAL.
  return renameat2(fromDir, from, toDir, to, flags) == 0 || SysFailed("rename");
}

bool SysLinkAt(int fromDir, const char* from, int toDir, const char* to) {
  ++gSysCalls;
  // With flags 0 a link given as the source gets the new name itself, not the file it points to.
  return linkat(fromDir, from, toDir, to, 0) == 0 || SysFailed("link");
}

bool SysUnlinkAt(int dirFd, const char* path, int flags) {
  ++gSysCalls;
  if (Injected(SysCall::kUnlink)) return SysFailed("unlink");
  return unlinkat(dirFd, path, flags) == 0 || SysFailed("unlink");
}

bool SysMkdirAt(int dirFd, const char* path, mode_t mode) {
  ++gSysCalls;
  return mkdirat(dirFd, path, mode) == 0 || SysFailed("mkdir");
}

bool SysAccess(const char* path, int mode) {
  ++gSysCalls;
  return access(path, mode) == 0 || SysFailed("access");
}

bool SysRealPath(const char* path, std::string& real) {
  ++gSysCalls;
  // realpath allocates the result when given no buffer, so it must be freed once copied. The whole
  // path has to exist.
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return SysFailed("realpath");
  real = resolved;
  std::free(resolved);
  return true;
}

bool SysReadLink(const char* path, std::string& target) {
  ++gSysCalls;
  char buf[PATH_MAX];
  const ssize_t n = readlink(path, buf, sizeof buf);
  if (n < 0) return SysFailed("readlink");
  // readlink adds no terminating zero; the count alone gives the length.
  target.assign(buf, size_t(n));
  return true;
}

// The kind is one S_IFMT value, such as S_IFREG. It is checked on the open descriptor rather than
// the path, so what was checked is what the caller gets. O_NONBLOCK keeps a pipe under that name
// from holding up the open.
int SysOpenNoFollow(const std::string& path, int flags, mode_t mode, mode_t kind) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (!SysFstat(fd, st) || (st.st_mode & S_IFMT) != kind) {
    if ((st.st_mode & S_IFMT) != kind) {
      errno = EINVAL;
      SysFailed("open");
    }
    close(fd);
    return -1;
  }
  // Back to blocking reads and writes for a regular file or folder.
  const int fl = fcntl(fd, F_GETFL);
  // Only this one bit is cleared; other status flags, such as O_APPEND, stay.
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    SysFailed("fcntl");
    close(fd);
    return -1;
  }
  return fd;
}

// Writes a new file beside the old one and renames it over the path, so a reader finds either the
// old contents or all of the new. Being in the same folder keeps the rename within one file
// system.
bool SysReplaceWholeFile(const std::string& path, const std::string& data) {
  const std::string fresh = path + "." + std::to_string(getpid()) + ".new";
  // A file left by an earlier process with the same number would make O_EXCL fail. Usually there
  // is none, so the result is ignored.
  SysUnlinkAt(AT_FDCWD, fresh.c_str(), 0);
  // The path ends up on a new inode with this mode less the umask; the old file's mode is not
  // carried over.
  const int fd = SysOpenAt(AT_FDCWD, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the path naming an
  // incomplete file.
  const bool written = SysWrite(fd, data.data(), data.size()) == long(data.size()) && SysFsync(fd);
  const bool closed = SysClose(fd);
  if (!written || !closed || !SysRenameAt(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str())) {
    const int e = gErrno;
    unlinkat(AT_FDCWD, fresh.c_str(), 0);
    gErrno = e;
    return false;
  }
  return true;
}

bool SysListDir(int dirFd, std::vector<SysDirEntry>& entries) {
  ++gSysCalls;
  entries.clear();
  // fdopendir takes the descriptor it is given: it reads a duplicate, so
  // the caller's stays open.
  const int own = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return SysFailed("fcntl");
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    SysFailed("fdopendir");
    close(own);
    return false;
  }
  // A duplicate shares its read position with the original, so without this a second listing of
  // the same folder would start at the end and find nothing.
  rewinddir(dir);
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* n = entry->d_name;
    // Drops just "." and ".."; names such as ".x" or "..." are kept.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    entries.push_back(SysDirEntry{n, entry->d_type});
  }
  // Saved because closedir may change errno.
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    errno = readError;
    return SysFailed("readdir");
  }
  return true;
}

bool SysClockGetTime(int clock, int64_t& ns) {
  struct timespec ts;
  if (clock_gettime(clockid_t(clock), &ts) != 0) return SysFailed("clock_gettime");
  // 2 s and 5 ns become 2000000005. On failure ns is left untouched, which gives HostFsNowNs its
  // 0.
  ns = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

bool SysLocalTime(int64_t sec, struct tm& parts) {
  const time_t when = time_t(sec);
  // localtime_r returns null when the year does not fit in tm_year.
  return localtime_r(&when, &parts) != nullptr || SysFailed("localtime_r");
}
