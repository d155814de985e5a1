// Linux back end of the files beside a machine file: the lock file
// (flock(LOCK_EX | LOCK_NB), the holder's number written over its start),
// the companion files' safe open (O_EXCL when new, O_NOFOLLOW always, this
// user's alone checked on the descriptor), and the folder's check.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/host/host.h"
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

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

}  // namespace

HostCompanion HostCompanionFileOpen(const std::string& path, int& fd, std::string& why) {
  fd = -1;
  // O_NONBLOCK: a named pipe planted in the file's place is opened without
  // waiting for a writer, and then refused for what it is.
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK;
  // A file removed between the two opens is made on the next round.
  for (int round = 0; round < 4 && fd < 0; ++round) {
    fd = SysOpenAt(AT_FDCWD, path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && SysLastErrno() == EEXIST) {
      fd = SysOpenAt(AT_FDCWD, path.c_str(), flags);
      if (fd < 0 && SysLastErrno() == ENOENT) continue;
    }
    if (fd < 0) break;
  }
  if (fd < 0) {
    why = SysLastErrorText();
    // Another user's file this user may not even open is named for what
    // it is.
    const int e = SysLastErrno();
    std::string foreign;
    if ((e == EACCES || e == EPERM) && !HostFileIsOwnOnly(path, foreign)) {
      why = foreign;
      return HostCompanion::kRefused;
    }
    return HostCompanion::kFailed;
  }
  struct stat st;
  if (!SysFstat(fd, st)) {
    why = SysLastErrorText();
    SysClose(fd);
    fd = -1;
    return HostCompanion::kFailed;
  }
  why.clear();
  if (!S_ISREG(st.st_mode)) why = "it is not a plain file (a named pipe, a device or a socket)";
  else HostOpenFileIsOwnOnly(fd, why);
  if (!why.empty()) {
    SysClose(fd);
    fd = -1;
    return HostCompanion::kRefused;
  }
  return HostCompanion::kOpened;
}

bool HostFolderKeepsFiles(const std::string& folder, std::string& why) {
  struct stat st;
  if (!SysFstatAt(AT_FDCWD, folder.c_str(), st, 0) || !S_ISDIR(st.st_mode)) return true;
  uid_t user = 0;
  gid_t group = 0;
  std::vector<gid_t> groups;
  if (!SysIdentity(user, group, groups)) {
    why = "this user cannot be told: " + SysLastErrorText();
    return false;
  }
  // The owner of a folder may rename and remove every name in it.
  if (st.st_uid != user && st.st_uid != 0) {
    why = "it belongs to another user (uid " + std::to_string(st.st_uid) + "), who may replace the files in it";
    return false;
  }
  // In a sticky folder only a file's owner moves or removes it; elsewhere
  // whoever may write in the folder may put a file of theirs in any name.
  const bool othersWrite = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != group);
  if (othersWrite && (st.st_mode & S_ISVTX) == 0) {
    why = "other users may write in it (mode " + ModeText(st.st_mode) + ") and it is not sticky";
    return false;
  }
  return true;
}

HostLockResult HostLockFileTake(const std::string& path, int& holder, std::string& error) {
  holder = 0;
  if (gHeldFd >= 0 && gHeldPath == path) return HostLockResult::kTaken;
  int fd = -1;
  switch (HostCompanionFileOpen(path, fd, error)) {
    case HostCompanion::kOpened:
      break;
    case HostCompanion::kRefused:
      return HostLockResult::kRefused;
    case HostCompanion::kFailed:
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
