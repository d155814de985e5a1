// The system calls of the host back ends, each wrapped once: EINTR retried
// where that is safe, every descriptor opened with O_CLOEXEC (a child program
// inherits nothing but the standard streams), and a failure remembered with
// the call's name ("open: No such file or directory"). Only the host back
// ends (host_linux*.cpp) include this file.
//
// A fault table lets a test make the next calls of one kind fail with an
// error of its choice (a full disk on write, an I/O error on close), so that
// the failure paths above are run without a broken disk.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The errno of the last failing wrapped call and its text with the call's name.
int SysLastErrno();
std::string SysLastErrorText();

// The wrapped calls made so far, failed ones included: tests compare what
// an operation costs.
uint64_t SysCallsMade();

// ---- Fault injection (tests) --------------------------------------------------------
enum class SysCall : uint8_t { kOpen, kRead, kWrite, kClose, kRename, kFsync, kUnlink, kCount };
// The call `call` fails with `error` (an errno value) `times` times in a row,
// after `skip` calls of that kind have gone through normally.
void SysFailNext(SysCall call, int error, uint32_t times = 1, uint32_t skip = 0);
// Removes every armed fault.
void SysClearFaults();

// ---- Files and folders ---------------------------------------------------------------
// open/openat with O_CLOEXEC added; -1 on failure. `dirFd` may be AT_FDCWD.
int SysOpenAt(int dirFd, const char* path, int flags, mode_t mode = 0666);
bool SysClose(int fd);
// read/pread/write/pwrite looped to the whole count (short only at the end of
// the file for reads); -1 on failure.
long SysRead(int fd, void* buf, size_t n);
long SysPread(int fd, void* buf, size_t n, int64_t offset);
long SysWrite(int fd, const void* buf, size_t n);
long SysPwrite(int fd, const void* buf, size_t n, int64_t offset);
int64_t SysLseek(int fd, int64_t offset, int whence);
bool SysFstat(int fd, struct stat& st);
// fstatat; `flags` e.g. AT_SYMLINK_NOFOLLOW. `dirFd` may be AT_FDCWD.
bool SysFstatAt(int dirFd, const char* path, struct stat& st, int flags);
bool SysFtruncate(int fd, int64_t length);
bool SysFsync(int fd);
// renameat2; `flags` e.g. RENAME_NOREPLACE (0 = replace as rename(2) does).
bool SysRenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags = 0);
bool SysUnlinkAt(int dirFd, const char* path, int flags);
bool SysMkdirAt(int dirFd, const char* path, mode_t mode);
bool SysAccess(const char* path, int mode);
bool SysRealPath(const char* path, std::string& real);
bool SysReadLink(const char* path, std::string& target);

// Safe opens for the host back ends' own files (dumps, the shared machine
// file): the last part of `path` is never followed as a link (O_NOFOLLOW),
// and `kind` (S_IFREG, S_IFDIR) is checked on the opened descriptor, so a
// pipe or device put in its place is refused too. -1 on failure.
int SysOpenNoFollow(const std::string& path, int flags, mode_t mode = 0666, mode_t kind = S_IFREG);
// Replaces `path` with `data` whole: a fresh file of this process
// ("<path>.<pid>.new", O_EXCL, a leftover removed first) written, synced
// and renamed over it. The old file stays when anything fails.
bool SysReplaceWholeFile(const std::string& path, const std::string& data);

// One entry of a folder listing; `type` is the dirent d_type (DT_UNKNOWN
// when the file system does not tell).
struct SysDirEntry {
  std::string name;
  unsigned char type = 0;
};
// The entries of the open folder `dirFd`, without "." and ".."; the
// descriptor stays open and is read from its start.
bool SysListDir(int dirFd, std::vector<SysDirEntry>& entries);

// ---- Processes and signals ---------------------------------------------------------------
// This process's effective user and group and its supplementary groups.
bool SysIdentity(uid_t& user, gid_t& group, std::vector<gid_t>& groups);
// posix_spawn; 0 or the error number it returned.
int SysSpawn(pid_t& pid, const char* path, const void* actions, const void* attr, char* const argv[],
             char* const envp[]);
// waitpid, retried on EINTR; the pid or -1.
pid_t SysWaitPid(pid_t pid, int& status, int options);
bool SysSigAction(int sig, const struct sigaction* action, struct sigaction* old);

// ---- Time ----------------------------------------------------------------------------
bool SysClockGetTime(int clock, int64_t& ns);
bool SysLocalTime(int64_t sec, struct tm& parts);
