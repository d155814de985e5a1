// The host back end of the DOS file services: folders, file facts and file
// descriptors of Linux, over the wrapped system calls of host_sys.h. The DOS
// services build drives, 8.3 names and handles on top of these and touch
// nothing of the host themselves.
//
// Entries are opened relative to an open folder and never through a link
// (HostFsOpenAt), so a name swapped for a link after it was checked cannot
// lead a write out of its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why the last failing call of this file failed, in the few kinds the DOS
// services tell apart.
enum class HostFsError : uint8_t {
  kNone,
  kNotFound,     // no such file or folder (also a dangling link)
  kNotFolder,    // a part of the path is not a folder
  kDenied,       // permission, read-only file system, a folder where a file was meant
  kIsLink,       // a link where none may be followed
  kExists,
  kTooMany,      // the host is out of file descriptors
  kNoSpace,
  kOther,
};
HostFsError HostFsLastError();

struct HostFileInfo {
  bool isDir = false;
  bool isRegular = false;
  bool isLink = false;       // only when links are not followed
  bool readOnly = false;     // no write permission bit for this user (or for anybody)
  uint64_t size = 0;
  int64_t mtimeSec = 0;
  uint32_t mtimeNsec = 0;
  int64_t changeNs = 0;      // the later of the change and modification times
  uint64_t device = 0;
  uint64_t inode = 0;
};

// stat (follows links) and lstat (the link itself) of a path.
bool HostFsStat(const std::string& path, HostFileInfo& info);
bool HostFsLstat(const std::string& path, HostFileInfo& info);
// fstatat of `name` in the open folder `dirFd`, not following a link.
bool HostFsLstatAt(int dirFd, const std::string& name, HostFileInfo& info);
bool HostFsLstatAt(int dirFd, const char* name, HostFileInfo& info);   // a name kept NUL-ended elsewhere
bool HostFsFstat(int fd, HostFileInfo& info);
// The absolute path without links, "." and "..".
bool HostFsRealPath(const std::string& path, std::string& real);

// Where a link leads, in one step with no race: the facts of the file it
// reaches and that file's real path, both taken from the same opened
// object (O_PATH), so a link swapped meanwhile cannot give one of each.
bool HostFsFollow(const std::string& path, HostFileInfo& info, std::string& real);

// A folder opened for looking into (O_DIRECTORY), or -1.
int HostFsOpenFolder(const std::string& path);
// The folder `name` in the open folder `dirFd`, likewise (a link is
// followed, as the path would be).
int HostFsOpenFolderAt(int dirFd, const char* name);

enum class HostEntryKind : uint8_t { kUnknown, kFile, kFolder, kLink, kOther };
struct HostDirEntry {
  std::string name;
  HostEntryKind kind = HostEntryKind::kUnknown;
};
// The entries of the open folder, without "." and "..", in the host's order.
bool HostFsListDir(int dirFd, std::vector<HostDirEntry>& entries);

enum class HostOpenHow : uint8_t {
  kRead,
  kWrite,
  kReadWrite,
  kCreateNew,   // a new file, read/write; fails when the name exists (even as a link)
};
// `name` in the open folder `dirFd`, never through a link (kIsLink), and
// without waiting on a pipe or device. A file descriptor, or -1.
int HostFsOpenAt(int dirFd, const std::string& name, HostOpenHow how);
// A path, following links: the caller checks where the opened file really
// is (HostFsPathOfFd). Never creates.
int HostFsOpen(const std::string& path, HostOpenHow how);
// The absolute path of the file an open descriptor refers to, as the kernel
// knows it (no race with renames or links swapped after the open).
bool HostFsPathOfFd(int fd, std::string& path);
bool HostFsClose(int fd);
// Bytes read at `offset` (short only at the end of the file), or -1.
long HostFsReadAt(int fd, void* buf, size_t n, int64_t offset);
// Bytes written at `offset` (all of them), or -1.
long HostFsWriteAt(int fd, const void* buf, size_t n, int64_t offset);
bool HostFsTruncate(int fd, int64_t length);
// Puts the file's data on the disk (fsync), so that a rename after it never
// leaves a cut file behind a power failure.
bool HostFsSync(int fd);

// renameat(2): replaces an existing `to` in one step, or with `noReplace`
// fails (kExists) when `to` exists, also as a link.
bool HostFsRenameAt(int fromDir, const std::string& from, int toDir, const std::string& to,
                    bool noReplace = false);
// Removes a file (not a folder) from the open folder.
bool HostFsUnlinkAt(int dirFd, const std::string& name);
bool HostFsMkDirAt(int dirFd, const std::string& name);

// The host's wall clock in nanoseconds since 1970.
int64_t HostFsNowNs();

// A file time as local date and time.
struct HostLocalTime {
  int year = 1980;   // e.g. 2024
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};
bool HostFsLocalTime(int64_t sec, HostLocalTime& t);
