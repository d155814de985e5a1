// The host back end of the DOS file services: folders, file facts and file
// descriptors of Linux. Each system call is wrapped once here and its result
// checked; dos.cpp builds drives, 8.3 names and handles on top of these and
// touches nothing of the host itself.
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
  kExists,
  kTooMany,      // the host is out of file descriptors
  kNoSpace,
  kOther,
};
HostFsError HostFsLastError();

struct HostFileInfo {
  bool isDir = false;
  bool isRegular = false;
  bool isLink = false;       // only from HostFsLstat
  bool noWriteBits = false;  // no write permission bit set for anybody
  uint64_t size = 0;
  int64_t mtimeSec = 0;
  uint32_t mtimeNsec = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// stat (follows links) and lstat (the link itself).
bool HostFsStat(const std::string& path, HostFileInfo& info);
bool HostFsLstat(const std::string& path, HostFileInfo& info);
// Whether this user may write the file (access W_OK).
bool HostFsWritable(const std::string& path);
// The names in a folder, without "." and "..", in the order the host gives.
bool HostFsListDir(const std::string& path, std::vector<std::string>& names);
// The absolute path without links, "." and "..".
bool HostFsRealPath(const std::string& path, std::string& real);

enum class HostOpenHow : uint8_t {
  kRead,
  kWrite,
  kReadWrite,
  kTruncate,    // an existing file, read/write, cut to length 0
  kCreateNew,   // a new file, read/write; fails when the name exists (even as a link)
};
// A file descriptor, or -1.
int HostFsOpen(const std::string& path, HostOpenHow how);
bool HostFsClose(int fd);
// Bytes read (0 at the end), or -1. Short only at the end of the file.
long HostFsRead(int fd, void* buf, size_t n);
// Bytes written (all of them), or -1.
long HostFsWrite(int fd, const void* buf, size_t n);
// whence: 0 start, 1 current, 2 end. The new position, or -1.
int64_t HostFsSeek(int fd, int64_t offset, int whence);
// The size of an open file, or -1.
int64_t HostFsFileSize(int fd);

// Puts the file's data on the disk (fsync), so that a rename after it never
// leaves a cut file behind a power failure.
bool HostFsSync(const std::string& path);
// rename(2): replaces an existing `to` in one step.
bool HostFsRename(const std::string& from, const std::string& to);
bool HostFsUnlink(const std::string& path);
bool HostFsMkDir(const std::string& path);

// The host's wall clock in nanoseconds since 1970, to compare with file times.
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
