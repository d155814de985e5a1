// Linux back end of the small PC: time and the host wait, memory maps and
// the folder of the user's machine files, the environment, standard streams
// and plain files. The terminal is in host_linux_terminal.cpp, signals in
// host_linux_signals.cpp, the cross-process guard and its condition in
// host_linux_clock.cpp.
#include "platform/host/host.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host_sys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A host call the machine cannot run without has failed.
[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velk platform: %s failed: %s\n", what, SysLastErrorText().c_str());
  std::_Exit(70);
}

int gMapLockFd = -1;

}  // namespace

uint64_t HostMonotonicUs() {
  int64_t ns = 0;
  if (!SysClockGetTime(CLOCK_MONOTONIC, ns)) Fatal("clock_gettime");
  return uint64_t(ns) / 1000;
}

uint32_t HostTimeOfDayCs() {
  int64_t ns = 0;
  if (!SysClockGetTime(CLOCK_REALTIME, ns)) Fatal("clock_gettime");
  tm local;
  if (!SysLocalTime(ns / 1000000000, local)) Fatal("localtime_r");
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + (ns % 1000000000) / 10000000);
}

void HostSleepUs(uint64_t us) {
  if (!SysSleep(int64_t(us) * 1000)) Fatal("nanosleep");
}

void HostWaitEvents(const int* fds, int count, uint64_t timeoutUs, bool* ready) {
  constexpr int kMax = 32;
  pollfd pfd[kMax];
  if (count > kMax) count = kMax;
  for (int i = 0; i < count; ++i) {
    pfd[i] = pollfd{fds[i], POLLIN, 0};
    ready[i] = false;
  }
  const int64_t limit = timeoutUs == ~uint64_t(0) ? -1 : int64_t(timeoutUs) * 1000;
  // A signal gives 0: the waits look at it next.
  if (SysPoll(pfd, size_t(count), limit) < 0) Fatal("ppoll");
  for (int i = 0; i < count; ++i) ready[i] = (pfd[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

namespace {

uid_t ThisUser() {
  uid_t user = 0;
  gid_t group = 0;
  std::vector<gid_t> groups;
  if (!SysIdentity(user, group, groups)) Fatal("getgroups");
  return user;
}

// Why a file or folder is not this user's alone, "" when it is.
std::string NotOwnOnly(const struct stat& st) {
  if (st.st_uid != ThisUser()) return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return std::string("its mode ") + mode + " lets other users in";
  }
  return "";
}

}  // namespace

void* HostMapShared(const std::string& path, size_t size, bool ownOnly, bool& created, std::string& error) {
  // Never through a link, never a pipe or a device in the file's place.
  int fd = SysOpenNoFollow(path, O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    error = "cannot open machine file " + path + ": " + SysLastErrorText();
    return nullptr;
  }
  struct stat st;
  if (!SysFstat(fd, st)) {
    error = "cannot inspect machine file " + path + ": " + SysLastErrorText();
    SysClose(fd);
    return nullptr;
  }
  // Checked on the opened file itself, so a file swapped in after a check
  // by name is caught too.
  const std::string foreign = ownOnly ? NotOwnOnly(st) : "";
  if (!foreign.empty()) {
    error = "machine file " + path + " refused: " + foreign;
    SysClose(fd);
    return nullptr;
  }
  // Only an empty file is made a machine file; one of another size is
  // something else and stays as it is.
  created = st.st_size == 0;
  if (!created && size_t(st.st_size) != size) {
    error = "machine file " + path + " refused: it is " + std::to_string(st.st_size) + " bytes, a machine file is " +
            std::to_string(size);
    SysClose(fd);
    return nullptr;
  }
  if (created && !SysFtruncate(fd, int64_t(size))) {
    error = "cannot size machine file " + path + ": " + SysLastErrorText();
    SysClose(fd);
    return nullptr;
  }
  void* p = SysMmap(size, PROT_READ | PROT_WRITE, MAP_SHARED, fd);
  const std::string mapError = p == nullptr ? SysLastErrorText() : "";
  SysClose(fd);
  if (p == nullptr) {
    error = "cannot map machine file " + path + ": " + mapError;
    return nullptr;
  }
  return p;
}

void* HostMapPrivate(size_t size) {
  void* p = SysMmap(size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
  if (p == nullptr) Fatal("mmap");
  return p;
}

void HostUnmap(void* p, size_t size) {
  if (!SysMunmap(p, size)) Fatal("munmap");
}

void HostReleaseFreeMemory() { malloc_trim(0); }

void HostMapLock(const std::string& path, bool lock) {
  if (lock) {
    gMapLockFd = SysOpenNoFollow(path, O_RDWR | O_CREAT, 0600);
    if (gMapLockFd < 0) Fatal("open machine file");
    if (!SysFlock(gMapLockFd, LOCK_EX)) Fatal("flock");
  } else if (gMapLockFd >= 0) {
    if (!SysFlock(gMapLockFd, LOCK_UN)) Fatal("flock");
    SysClose(gMapLockFd);
    gMapLockFd = -1;
  }
}

bool HostMachineFolder(bool make, std::string& folder, std::string& error) {
  std::string runtime;
  const bool xdg = HostGetEnv("XDG_RUNTIME_DIR", runtime) && !runtime.empty();
  folder = xdg ? runtime : "/tmp/velk-" + std::to_string(ThisUser());
  if (!xdg && make && !SysMkdirAt(AT_FDCWD, folder.c_str(), 0700) && SysLastErrno() != EEXIST) {
    error = "the folder " + folder + " for this user's machine files cannot be made: " + SysLastErrorText();
    return false;
  }
  struct stat st;
  if (!SysFstatAt(AT_FDCWD, folder.c_str(), st, AT_SYMLINK_NOFOLLOW)) {
    error = "the folder " + folder + " for this user's machine files cannot be used: " + SysLastErrorText();
    return false;
  }
  std::string why = S_ISDIR(st.st_mode) ? NotOwnOnly(st) : "it is not a folder";
  if (!why.empty()) {
    error = "the folder " + folder + (xdg ? " (XDG_RUNTIME_DIR)" : "") + " for this user's machine files is refused: " +
            why;
    return false;
  }
  return true;
}

bool HostFileIsOwnOnly(const std::string& path, std::string& error) {
  struct stat st;
  if (!SysFstatAt(AT_FDCWD, path.c_str(), st, AT_SYMLINK_NOFOLLOW)) return true;
  const std::string why = NotOwnOnly(st);
  if (why.empty()) return true;
  error = why;
  return false;
}

bool HostOpenFileIsOwnOnly(int fd, std::string& error) {
  struct stat st;
  if (!SysFstat(fd, st)) {
    error = SysLastErrorText();
    return false;
  }
  const std::string why = NotOwnOnly(st);
  if (why.empty()) return true;
  error = why;
  return false;
}

bool HostGetEnv(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  value = v;
  return true;
}

void HostExitProcess(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

int HostProcessId() { return int(getpid()); }

bool HostIsTerminal(int fd) { return SysIsTerminal(fd); }

void HostWrite(int fd, const void* data, size_t n) {
  // A closed stdout must not stop the jukebox: a failed write is dropped.
  SysWrite(fd, data, n);
}

long HostReadNow(int fd, void* buf, size_t n) {
  pollfd pfd{fd, POLLIN, 0};
  const int rc = SysPoll(&pfd, 1, 0);
  if (rc < 0) return -1;
  if (rc == 0) return 0;
  // One read of what is there: ready, so it does not block.
  const long r = SysReadSome(fd, buf, n);
  if (r < 0) return SysLastErrno() == EAGAIN ? 0 : -1;
  if (r == 0) return -1;
  return r;
}

bool HostReadWholeFile(const std::string& path, std::string& data) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  data.clear();
  char buf[65536];
  for (;;) {
    const long r = SysRead(fd, buf, sizeof buf);
    if (r < 0) {
      SysClose(fd);
      return false;
    }
    data.append(buf, size_t(r));
    if (size_t(r) < sizeof buf) break;
  }
  return SysClose(fd);
}

bool HostWriteWholeFile(const std::string& path, const std::string& data) {
  // A fresh file of this process, put in place whole; never through a link.
  return SysReplaceWholeFile(path, data);
}
