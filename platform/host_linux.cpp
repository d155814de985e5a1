// Linux back end of the small PC: time and the host wait, memory maps, the
// cross-process guard, the environment, standard streams and plain files.
// The terminal is in host_linux_terminal.cpp, signals in
// host_linux_signals.cpp.
#include "platform/host.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the small PC its clocks, waits, memory, cross-process guard, streams and files. Time,
// wait, lock and guard failures end in Fatal, which prints errno's text and leaves with code 70
// without running exit handlers; HostMapShared and the file helpers report to their caller
// instead. A machine file is mapped by HostMapShared, whose `created` tells a new one from an old
// one. HostGuardInit must have prepared the guard's memory before HostGuardEnter and
// HostGuardLeave use it.
[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "velk platform: %s failed: %s\n", what, std::strerror(errno));
  std::_Exit(70);
}

// The descriptor that holds the machine file's lock, -1 when none. flock belongs to the opened
// file, so unlocking needs this same descriptor.
int gMapLockFd = -1;

}  // namespace

// Only differences between two readings mean anything; setting the wall clock does not make it
// jump.
uint64_t HostMonotonicUs() {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) Fatal("clock_gettime");
  return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

uint32_t HostTimeOfDayCs() {
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) Fatal("clock_gettime");
  time_t secs = ts.tv_sec;
  tm local;
  if (!localtime_r(&secs, &local)) Fatal("localtime_r");
  // Hundredths of a second since local midnight: 01:02:03 and 450000000 ns give 3723 * 100 + 45 =
  // 372345. The count starts again from 0 at midnight.
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + ts.tv_nsec / 10000000);
}

void HostSleepUs(uint64_t us) {
  timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
  // The time left goes back into ts, so a signal does not lengthen the sleep.
  while (nanosleep(&ts, &ts) != 0) {
    if (errno != EINTR) Fatal("nanosleep");
  }
}

void HostWaitEvents(const int* fds, int count, uint64_t timeoutUs, bool* ready) {
  constexpr int kMax = 32;
  pollfd pfd[kMax];
  if (count > kMax) count = kMax;
  for (int i = 0; i < count; ++i) {
    pfd[i] = pollfd{fds[i], POLLIN, 0};
    // Cleared before the wait, so that a return on a signal reports nothing as ready.
    ready[i] = false;
  }
  timespec ts{};
  timespec* limit = nullptr;
  // All bits set means no time limit; 0 looks once and returns.
  if (timeoutUs != ~uint64_t(0)) {
    ts = timespec{time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000};
    limit = &ts;
  }
  const int rc = ppoll(pfd, nfds_t(count), limit, nullptr);
  if (rc < 0) {
    if (errno == EINTR) return;   // a signal: the waits look at it next
    Fatal("ppoll");
  }
  // POLLHUP and POLLERR arrive without being asked for. They count as ready so that the caller
  // reads and meets the end or the error.
  for (int i = 0; i < count; ++i) ready[i] = (pfd[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void* HostMapShared(const std::string& path, size_t size, bool& created, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open machine file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = "cannot inspect machine file " + path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // Only an empty file is made a machine file; one of another size is
  // something else and stays as it is.
  created = st.st_size == 0;
  if (!created && size_t(st.st_size) != size) {
    error = "machine file " + path + " refused: it is " + std::to_string(st.st_size) + " bytes, a machine file is " +
            std::to_string(size);
    close(fd);
    return nullptr;
  }
  // Growing the file fills it with zeros, so a new machine starts all zero. It must come before
  // the map is used: touching pages past the file's end raises SIGBUS.
  if (created && ftruncate(fd, off_t(size)) != 0) {
    error = "cannot size machine file " + path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The map keeps the file in use by itself, so the descriptor is no longer needed.
  close(fd);
  if (p == MAP_FAILED) {
    error = "cannot map machine file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return p;
}

void* HostMapPrivate(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) Fatal("mmap");
  return p;
}

void HostUnmap(void* p, size_t size) {
  if (munmap(p, size) != 0) Fatal("munmap");
}

// The file must exist already, as the open has no O_CREAT. Locks and unlocks come in pairs; an
// unlock with no lock held does nothing, and `path` matters only for locking.
void HostMapLock(const std::string& path, bool lock) {
  if (lock) {
    gMapLockFd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (gMapLockFd < 0) Fatal("open machine file");
    while (flock(gMapLockFd, LOCK_EX) != 0)
      if (errno != EINTR) Fatal("flock");
  } else if (gMapLockFd >= 0) {
    if (flock(gMapLockFd, LOCK_UN) != 0) Fatal("flock");
    close(gMapLockFd);
    gMapLockFd = -1;
  }
}

// The guard is a robust mutex: when a program dies inside its disabled
// section, the next one takes the guard over instead of hanging.
static_assert(sizeof(pthread_mutex_t) <= 64);

// Run it once for an area, before anyone enters the guard. With `shared`, the area must lie in
// memory that the processes share.
void HostGuardInit(void* area, bool shared) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) Fatal("pthread_mutexattr_init");
  if (shared && pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) != 0)
    Fatal("pthread_mutexattr_setpshared");
  if (pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) != 0) Fatal("pthread_mutexattr_setrobust");
  if (pthread_mutex_init(static_cast<pthread_mutex_t*>(area), &attr) != 0) Fatal("pthread_mutex_init");
  pthread_mutexattr_destroy(&attr);
}

void HostGuardEnter(void* area) {
  auto* m = static_cast<pthread_mutex_t*>(area);
  int rc = pthread_mutex_lock(m);
  // EOWNERDEAD means the lock is ours but its last holder died with it. Unless it is marked
  // consistent before the unlock, the mutex becomes unusable for everyone. What it protects may be
  // half changed.
  if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(m);
  if (rc != 0) {
    // pthread calls return their error, while Fatal prints errno.
    errno = rc;
    Fatal("pthread_mutex_lock");
  }
}

void HostGuardLeave(void* area) {
  int rc = pthread_mutex_unlock(static_cast<pthread_mutex_t*>(area));
  if (rc != 0) {
    errno = rc;
    Fatal("pthread_mutex_unlock");
  }
}

// A variable set to nothing still gives true; false means it is not set, and `value` is left
// alone.
bool HostGetEnv(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  value = v;
  return true;
}

void HostExitProcess(int code) {
  std::fflush(nullptr);
  // Unlike Fatal, this runs exit handlers and static destructors.
  std::exit(code);
}

int HostProcessId() { return int(getpid()); }

bool HostIsTerminal(int fd) { return isatty(fd) == 1; }

void HostWrite(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // a closed stdout must not stop the jukebox
    }
    // write may take only part, so the loop goes on from there.
    p += w;
    n -= size_t(w);
  }
}

long HostReadNow(int fd, void* buf, size_t n) {
  pollfd pfd{fd, POLLIN, 0};
  int rc = poll(&pfd, 1, 0);
  if (rc < 0) return errno == EINTR ? 0 : -1;
  if (rc == 0) return 0;
  ssize_t r = read(fd, buf, n);
  if (r < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  // The end of the stream is -1, as 0 already says that nothing is waiting now.
  if (r == 0) return -1;
  return long(r);
}

bool HostReadWholeFile(const std::string& path, std::string& data) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // Cleared only once the file is open: a failed open keeps the old contents, a failed read leaves
  // the part read so far.
  data.clear();
  char buf[65536];
  for (;;) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (r == 0) break;
    data.append(buf, size_t(r));
  }
  close(fd);
  return true;
}

bool HostWriteWholeFile(const std::string& path, const std::string& data) {
  // Written beside the target and renamed over it, so a failed write leaves the old file whole.
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      close(fd);
      unlink(temp.c_str());
      return false;
    }
    done += size_t(w);
  }
  // close can report a late write error, so the rename happens only after it succeeds.
  if (close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}
