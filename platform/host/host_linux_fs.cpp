// Linux back end of the DOS file services, over the wrapped system calls of
// host_sys.h.
#include "platform/host/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/host_sys.h"

namespace {

// Ok clears this and Fail sets it, so it speaks for the latest of those calls only: read it before
// making another. One plain variable serves the whole process, threads included.
HostFsError gLastError = HostFsError::kNone;

// Remembers why the call that just failed failed; always returns false so
// that wrappers can end with `return Fail();`.
bool Fail() {
  // This is the copy that SysFailed kept, not the live errno, which later library calls may have
  // changed.
  switch (SysLastErrno()) {
    case ENOENT: gLastError = HostFsError::kNotFound; break;
    case ENOTDIR: gLastError = HostFsError::kNotFolder; break;
    // Opening a link with O_NOFOLLOW gives ELOOP, but so does a path that runs through too many
    // links.
    case ELOOP: gLastError = HostFsError::kIsLink; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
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

// Who this process is, asked once: file permissions are judged by it.
struct Identity {
  uid_t user = 0;
  gid_t group = 0;
  std::vector<gid_t> groups;
  Identity() {
    if (!SysIdentity(user, group, groups)) groups.clear();
  }
  // The primary group is compared separately because the supplementary list need not contain it.
  bool InGroup(gid_t g) const {
    return g == group || std::find(groups.begin(), groups.end(), g) != groups.end();
  }
};

// Read-only as DOS shows it: no write bit at all, or none for this user by
// the owner/group/other rule (root may write anything with a write bit).
bool ReadOnlyFor(const struct stat& st) {
  const mode_t any = S_IWUSR | S_IWGRP | S_IWOTH;
  // Mode 0444 shows as read-only even to root, since this test comes before the one for user 0.
  if ((st.st_mode & any) == 0) return true;
  static const Identity me;
  if (me.user == 0) return false;
  // The first class that matches decides alone, as in the kernel: the owner of a file with mode
  // 0464 gets read-only here, although its group may write.
  if (st.st_uid == me.user) return (st.st_mode & S_IWUSR) == 0;
  if (me.InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) == 0;
  return (st.st_mode & S_IWOTH) == 0;
}

void FillInfo(const struct stat& st, HostFileInfo& info) {
  info.isDir = S_ISDIR(st.st_mode);
  info.isRegular = S_ISREG(st.st_mode);
  info.isLink = S_ISLNK(st.st_mode);
  info.readOnly = ReadOnlyFor(st);
  // st_size is signed; a negative value would turn into a huge unsigned size.
  info.size = st.st_size < 0 ? 0 : uint64_t(st.st_size);
  info.mtimeSec = st.st_mtim.tv_sec;
  info.mtimeNsec = uint32_t(st.st_mtim.tv_nsec);
  const int64_t m = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  const int64_t c = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  // Setting a file's mtime back still moves its ctime to the present, so the later of the two
  // shows the change: mtime set to 100 s at time 500 s gives 500 s here.
  info.changeNs = c > m ? c : m;
  info.device = st.st_dev;
  info.inode = st.st_ino;
}

// With flags 0 a link is followed; with AT_SYMLINK_NOFOLLOW the link itself is described. On
// failure info keeps its old contents.
bool StatWith(int dirFd, const char* path, int flags, HostFileInfo& info) {
  struct stat st;
  if (!SysFstatAt(dirFd, path, st, flags)) return Fail();
  FillInfo(st, info);
  return Ok();
}

// Must get the result straight from SysOpenAt: Fail reads the last recorded error, which another
// failing call in between would replace.
int Opened(int fd) {
  if (fd < 0) {
    Fail();
    return -1;
  }
  Ok();
  return fd;
}

int FlagsOf(HostOpenHow how) {
  switch (how) {
    case HostOpenHow::kRead: return O_RDONLY;
    case HostOpenHow::kWrite: return O_WRONLY;
    case HostOpenHow::kReadWrite: return O_RDWR;
    // O_EXCL makes a name already in use fail with EEXIST, reported as kExists, instead of opening
    // what is there.
    case HostOpenHow::kCreateNew: return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

}  // namespace

HostFsError HostFsLastError() { return gLastError; }

// Links are followed, so isLink is false here even when the path names a link; HostFsLstat is the
// one that tells.
bool HostFsStat(const std::string& path, HostFileInfo& info) { return StatWith(AT_FDCWD, path.c_str(), 0, info); }

bool HostFsLstat(const std::string& path, HostFileInfo& info) {
  return StatWith(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, info);
}

bool HostFsLstatAt(int dirFd, const std::string& name, HostFileInfo& info) {
  return StatWith(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, info);
}

bool HostFsLstatAt(int dirFd, const char* name, HostFileInfo& info) {
  return StatWith(dirFd, name, AT_SYMLINK_NOFOLLOW, info);
}

bool HostFsFstat(int fd, HostFileInfo& info) {
  struct stat st;
  if (!SysFstat(fd, st)) return Fail();
  FillInfo(st, info);
  return Ok();
}

bool HostFsRealPath(const std::string& path, std::string& real) {
  if (!SysRealPath(path.c_str(), real)) return Fail();
  return Ok();
}

// Both answers come from one descriptor, so they describe the same object even if the path is
// changed meanwhile. O_PATH needs no read permission on the file and does not start up a device or
// wait on a pipe.
bool HostFsFollow(const std::string& path, HostFileInfo& info, std::string& real) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_PATH);
  if (fd < 0) return Fail();
  const bool ok = HostFsFstat(fd, info) && HostFsPathOfFd(fd, real);
  const HostFsError error = gLastError;
  SysClose(fd);
  gLastError = error;
  return ok;
}

// O_DIRECTORY turns anything but a folder away with ENOTDIR, reported as kNotFolder. The caller
// owns the descriptor and ends it with HostFsClose.
int HostFsOpenFolder(const std::string& path) {
  return Opened(SysOpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY));
}

int HostFsOpenFolderAt(int dirFd, const char* name) {
  return Opened(SysOpenAt(dirFd, name, O_RDONLY | O_DIRECTORY));
}

// Kinds come from the directory entries, without a stat for each name. Some file systems do not
// fill them in; those names stay kUnknown and need HostFsLstatAt. After a failure the list is
// empty.
bool HostFsListDir(int dirFd, std::vector<HostDirEntry>& entries) {
  std::vector<SysDirEntry> raw;
  entries.clear();
  if (!SysListDir(dirFd, raw)) return Fail();
  entries.reserve(raw.size());
  for (SysDirEntry& e : raw) {
    HostEntryKind kind = HostEntryKind::kUnknown;
    switch (e.type) {
      case DT_REG: kind = HostEntryKind::kFile; break;
      case DT_DIR: kind = HostEntryKind::kFolder; break;
      case DT_LNK: kind = HostEntryKind::kLink; break;
      case DT_UNKNOWN: break;
      default: kind = HostEntryKind::kOther; break;
    }
    entries.push_back(HostDirEntry{std::move(e.name), kind});
  }
  return Ok();
}

// O_NOFOLLOW guards the last part of the name only. A link there gives kIsLink, or kExists with
// kCreateNew, because O_EXCL sees the name as taken.
int HostFsOpenAt(int dirFd, const std::string& name, HostOpenHow how) {
  // O_NONBLOCK: a pipe or device put in a file's place must not hang the
  // open; it changes nothing for regular files.
  return Opened(SysOpenAt(dirFd, name.c_str(), FlagsOf(how) | O_NOFOLLOW | O_NONBLOCK));
}

int HostFsOpen(const std::string& path, HostOpenHow how) {
  // Opening by path does not create: a missing file fails with kNotFound even for kCreateNew.
  // HostFsOpenAt is the call that makes files.
  if (how == HostOpenHow::kCreateNew) how = HostOpenHow::kReadWrite;
  return Opened(SysOpenAt(AT_FDCWD, path.c_str(), FlagsOf(how) | O_NONBLOCK));
}

bool HostFsPathOfFd(int fd, std::string& path) {
  // The kernel keeps a link here for each open descriptor. For a file already removed its text
  // ends in " (deleted)", so the result need not be a path that can be opened.
  if (!SysReadLink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path)) return Fail();
  return Ok();
}

bool HostFsClose(int fd) {
  if (!SysClose(fd)) return Fail();
  return Ok();
}

// SysPread goes on until n bytes or the end of the file, so a short count means the end: 512 bytes
// asked at offset 1000 of a 1200-byte file return 200.
long HostFsReadAt(int fd, void* buf, size_t n, int64_t offset) {
  const long got = SysPread(fd, buf, n, offset);
  if (got < 0) return Fail(), -1;
  Ok();
  return got;
}

// Returns n or -1, with no short count; after -1 part of the data may already be in the file.
long HostFsWriteAt(int fd, const void* buf, size_t n, int64_t offset) {
  const long put = SysPwrite(fd, buf, n, offset);
  if (put < 0) return Fail(), -1;
  Ok();
  return put;
}

bool HostFsTruncate(int fd, int64_t length) {
  if (!SysFtruncate(fd, length)) return Fail();
  return Ok();
}

bool HostFsSync(int fd) {
  if (!SysFsync(fd)) return Fail();
  return Ok();
}

bool HostFsRenameAt(int fromDir, const std::string& from, int toDir, const std::string& to,
                    bool noReplace) {
  // Without the flag an existing target file is replaced in one step; with it the call fails and
  // reports kExists.
  if (!SysRenameAt(fromDir, from.c_str(), toDir, to.c_str(), noReplace ? RENAME_NOREPLACE : 0)) return Fail();
  return Ok();
}

// Flags 0 remove files and links but not folders, for which Linux gives EISDIR, reported as
// kDenied.
bool HostFsUnlinkAt(int dirFd, const std::string& name) {
  if (!SysUnlinkAt(dirFd, name.c_str(), 0)) return Fail();
  return Ok();
}

bool HostFsMkDirAt(int dirFd, const std::string& name) {
  // The umask takes its bits away: 022 leaves 0755.
  if (!SysMkdirAt(dirFd, name.c_str(), 0777)) return Fail();
  return Ok();
}

// A failing clock gives 0 and sets the last error; success leaves the last error as it was.
int64_t HostFsNowNs() {
  int64_t ns = 0;
  if (!SysClockGetTime(CLOCK_REALTIME, ns)) Fail();
  return ns;
}

bool HostFsLocalTime(int64_t sec, HostLocalTime& t) {
  struct tm parts;
  if (!SysLocalTime(sec, parts)) return Fail();
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return Ok();
}
