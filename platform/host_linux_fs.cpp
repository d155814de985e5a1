// Linux back end of the DOS file services: every file system call of the
// platform is made here, once, and its result checked.
#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Turns the errno results of the system call wrappers into the file services' own terms: a bool, a
// byte count or a descriptor, with the reason for a failure kept in one process-wide variable.
// Fail translates the errno the lower layer saved and Ok clears the reason, so a caller has to ask
// for it before its next call here. The stat variants meet in FillInfo and the opens in Opened.
// Plain paths start at the working directory, while the At forms resolve a name inside a folder
// the caller already holds open.
HostFsError gLastError = HostFsError::kNone;

// Remembers why the call that just failed failed; always returns false so
// that wrappers can end with `return Fail();`.
bool Fail() {
  switch (errno) {
    case ENOENT: gLastError = HostFsError::kNotFound; break;
    case ENOTDIR: gLastError = HostFsError::kNotFolder; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ELOOP:
    case ENAMETOOLONG: gLastError = HostFsError::kDenied; break;
    case EEXIST:
    case ENOTEMPTY: gLastError = HostFsError::kExists; break;
    case EMFILE:
    case ENFILE: gLastError = HostFsError::kTooMany; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: gLastError = HostFsError::kNoSpace; break;
    default: gLastError = HostFsError::kOther; break;
  }
  return false;
}

bool Ok() {
  gLastError = HostFsError::kNone;
  return true;
}

void FillInfo(const struct stat& st, HostFileInfo& info) {
  info.isDir = S_ISDIR(st.st_mode);
  info.isRegular = S_ISREG(st.st_mode);
  info.isLink = S_ISLNK(st.st_mode);
  info.noWriteBits = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  info.size = st.st_size < 0 ? 0 : uint64_t(st.st_size);
  info.mtimeSec = st.st_mtim.tv_sec;
  info.mtimeNsec = uint32_t(st.st_mtim.tv_nsec);
  info.device = st.st_dev;
  info.inode = st.st_ino;
}

}  // namespace

HostFsError HostFsLastError() { return gLastError; }

bool HostFsStat(const std::string& path, HostFileInfo& info) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail();
  FillInfo(st, info);
  return Ok();
}

bool HostFsLstat(const std::string& path, HostFileInfo& info) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Fail();
  FillInfo(st, info);
  return Ok();
}

bool HostFsWritable(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0) return Fail();
  return Ok();
}

bool HostFsListDir(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return Fail();
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  const int readError = errno;
  if (closedir(dir) != 0 && readError == 0) return Fail();
  if (readError != 0) {
    errno = readError;
    return Fail();
  }
  return Ok();
}

bool HostFsRealPath(const std::string& path, std::string& real) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return Fail();
  real = resolved;
  free(resolved);
  return Ok();
}

int HostFsOpen(const std::string& path, HostOpenHow how) {
  int flags = O_CLOEXEC;
  switch (how) {
    case HostOpenHow::kRead: flags |= O_RDONLY; break;
    case HostOpenHow::kWrite: flags |= O_WRONLY; break;
    case HostOpenHow::kReadWrite: flags |= O_RDWR; break;
    case HostOpenHow::kTruncate: flags |= O_RDWR | O_TRUNC; break;
    case HostOpenHow::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Fail();
    return -1;
  }
  Ok();
  return fd;
}

bool HostFsClose(int fd) {
  // close is not retried on EINTR: on Linux the descriptor is gone anyway.
  if (close(fd) != 0) return Fail();
  return Ok();
}

long HostFsRead(int fd, void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, static_cast<char*>(buf) + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail();
      return -1;
    }
    if (got == 0) break;
    done += size_t(got);
  }
  Ok();
  return long(done);
}

long HostFsWrite(int fd, const void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t put = write(fd, static_cast<const char*>(buf) + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail();
      return -1;
    }
    done += size_t(put);
  }
  Ok();
  return long(done);
}

int64_t HostFsSeek(int fd, int64_t offset, int whence) {
  const int how = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  const off_t pos = lseek(fd, off_t(offset), how);
  if (pos < 0) {
    Fail();
    return -1;
  }
  Ok();
  return int64_t(pos);
}

int64_t HostFsFileSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    Fail();
    return -1;
  }
  Ok();
  return int64_t(st.st_size);
}

bool HostFsSync(const std::string& path) {
  const int fd = HostFsOpen(path, HostOpenHow::kRead);
  if (fd < 0) return false;
  if (fsync(fd) != 0) {
    Fail();
    const HostFsError error = gLastError;
    HostFsClose(fd);
    gLastError = error;
    return false;
  }
  return HostFsClose(fd);
}

bool HostFsRename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return Fail();
  return Ok();
}

bool HostFsUnlink(const std::string& path) {
  if (unlink(path.c_str()) != 0) return Fail();
  return Ok();
}

bool HostFsMkDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) return Fail();
  return Ok();
}

int64_t HostFsNowNs() {
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) {
    Fail();
    return 0;
  }
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool HostFsLocalTime(int64_t sec, HostLocalTime& t) {
  const time_t when = time_t(sec);
  struct tm parts;
  if (localtime_r(&when, &parts) == nullptr) return Fail();
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return Ok();
}
