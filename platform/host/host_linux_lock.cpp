// Linux back end of the lock file: flock(LOCK_EX | LOCK_NB) on a file opened
// without following links, the holder's number written over its start.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/host_lock.h"
#include "platform/host/host_sys.h"

namespace {

int gHeldFd = -1;
std::string gHeldPath;

// The process number at the start of the file, up to its line end; 0 when
// there is none (the holder has not written it yet).
int HolderOf(int fd) {
  char text[24] = {};
  const long n = SysPread(fd, text, sizeof text - 1, 0);
  int pid = 0;
  for (long i = 0; i < n && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (text[i] - '0');
  return pid;
}

}  // namespace

HostLockResult HostLockFileTake(const std::string& path, int& holder, std::string& error) {
  holder = 0;
  if (gHeldFd >= 0 && gHeldPath == path) return HostLockResult::kTaken;
  const int fd = SysOpenNoFollow(path, O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    error = SysLastErrorText();
    return HostLockResult::kFailed;
  }
  if (!SysFlock(fd, LOCK_EX | LOCK_NB)) {
    const bool held = SysLastErrno() == EWOULDBLOCK;
    if (held) holder = HolderOf(fd);
    else error = SysLastErrorText();
    SysClose(fd);
    return held ? HostLockResult::kHeld : HostLockResult::kFailed;
  }
  // The file is never replaced: the lock belongs to this file's inode, and
  // a file renamed over it would be a second lock. The number is written
  // over the start, line end included, then the rest cut off, so a reader
  // sees the old number or the new one, each up to its line end.
  const std::string text = std::to_string(getpid()) + "\n";
  if (SysPwrite(fd, text.data(), text.size(), 0) != long(text.size()) || !SysFtruncate(fd, int64_t(text.size()))) {
    error = SysLastErrorText();
    SysClose(fd);
    return HostLockResult::kFailed;
  }
  if (gHeldFd >= 0) SysClose(gHeldFd);
  gHeldFd = fd;
  gHeldPath = path;
  return HostLockResult::kTaken;
}

void HostLockFileRelease() {
  if (gHeldFd >= 0) SysClose(gHeldFd);
  gHeldFd = -1;
  gHeldPath.clear();
}
