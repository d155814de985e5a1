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

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <sys/socket.h>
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
// One read(2) of what is there now (a terminal, a pipe), EINTR retried; -1 on failure.
long SysReadSome(int fd, void* buf, size_t n);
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
// linkat(2) without following a link (flags 0): a second name of the file,
// never made over one that is there (EEXIST).
bool SysLinkAt(int fromDir, const char* from, int toDir, const char* to);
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

// kill(2); `pid` negative for a process group.
bool SysKill(pid_t pid, int sig);
// pidfd_open(2): a descriptor readable once `pid` has ended; -1 on failure.
int SysPidfdOpen(pid_t pid);
// fork(2): 0 in the child, the child's pid in the parent, -1 on failure.
pid_t SysFork();
bool SysSetsid();
bool SysDup2(int from, int to);
// A pipe with both ends O_CLOEXEC and `flags` (O_NONBLOCK) added.
bool SysPipe(int fds[2], int flags);
// ioctl(2) with a pointer argument (or none).
bool SysIoctl(int fd, unsigned long request, void* arg);

// ---- Named pipes -----------------------------------------------------------------------
// mkfifoat(2). `dirFd` may be AT_FDCWD.
bool SysMkfifoAt(int dirFd, const char* path, mode_t mode);

// ---- Memory maps and locks ------------------------------------------------------------
// mmap(2); nullptr on failure. `fd` -1 for anonymous memory.
void* SysMmap(size_t size, int prot, int flags, int fd);
bool SysMunmap(void* p, size_t size);
// flock(2), retried on EINTR.
bool SysFlock(int fd, int operation);

// ---- Waiting ---------------------------------------------------------------------------
// ppoll(2) over `fds` until one is ready or `timeoutNs` (negative: no limit)
// has passed; the number ready, 0 on a time-out or a signal, -1 on failure.
int SysPoll(struct pollfd* fds, size_t count, int64_t timeoutNs);
// Sleeps `ns`, resumed after a signal.
bool SysSleep(int64_t ns);
bool SysIsTerminal(int fd);
// The terminal's foreground process group, -1 on failure; and setting it
// (SIGTTOU blocked meanwhile, so a background group may take it back).
pid_t SysTerminalGroup(int fd);
bool SysSetTerminalGroup(int fd, pid_t group);
// The terminal's modes (tcgetattr, tcsetattr with TCSANOW).
bool SysTerminalModes(int fd, struct termios& modes);
bool SysSetTerminalModes(int fd, const struct termios& modes);
// A new pseudo-terminal: its master side (O_CLOEXEC, O_NONBLOCK) and the path
// of its other side; false on failure.
bool SysOpenPty(int& master, std::string& other);

// ---- Sockets ---------------------------------------------------------------------------
// The addresses of a TCP service (getaddrinfo), in the order to try them;
// false when the name is not known (the last error is getaddrinfo's).
struct SysAddress {
  sockaddr_storage addr{};
  socklen_t length = 0;
  int family = 0;
};
bool SysResolveTcp(const char* host, const char* port, std::vector<SysAddress>& out);
// socket(2) with SOCK_CLOEXEC and SOCK_NONBLOCK added; -1 on failure.
int SysSocket(int domain, int type);
// connect(2) of a non-blocking socket: 1 connected, 0 under way (the socket
// turns writable when it is done), -1 failed.
int SysConnect(int fd, const SysAddress& address);
// The socket's pending error (SO_ERROR): 0 none, else its errno value
// (also remembered as the last error of "connect"); -1 when unreadable.
int SysSocketError(int fd);
// send(2) without blocking and without SIGPIPE: the bytes taken (0 when the
// socket is full now), -1 failed.
long SysSend(int fd, const void* buf, size_t n);
// recv(2) without blocking: the bytes read, 0 at the end of the stream, -1
// failed (SysLastErrno() EAGAIN: nothing waiting now).
long SysRecv(int fd, void* buf, size_t n);
// epoll_create1 with EPOLL_CLOEXEC; -1 on failure. Its descriptor is
// readable while a watched one has one of its events.
int SysEpollCreate();
// epoll_ctl: `op` EPOLL_CTL_ADD, _MOD or _DEL for `fd` with `events`.
bool SysEpollControl(int epfd, int op, int fd, uint32_t events);

// ---- Time ----------------------------------------------------------------------------
bool SysClockGetTime(int clock, int64_t& ns);
bool SysLocalTime(int64_t sec, struct tm& parts);
