// Linux back end of the shared virtual clock: a named pipe per follower as
// its bell, futexes on the shared machine block, kill(pid, 0) for a check
// that a follower still lives.
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/host_clock.h"

int HostBellOpen(const std::string& path, std::string& error) {
  if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  // Read-write: the pipe never reads as ended between two rings.
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
    error = path + " is not a clock bell of this user (a named pipe)";
    close(fd);
    return -1;
  }
  return fd;
}

void HostBellClose(int fd, const std::string& path) {
  if (fd >= 0) close(fd);
  // A bell that is gone already (a follower that ended) is no fault.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return;
}

bool HostBellRing(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const char one = 1;
  ssize_t n;
  do {
    n = write(fd, &one, 1);
  } while (n < 0 && errno == EINTR);
  // A full pipe has been rung already.
  const bool ok = n == 1 || errno == EAGAIN;
  close(fd);
  return ok;
}

bool HostBellDrain(int fd) {
  char buf[256];
  bool rung = false;
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      rung = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return rung;
  }
}

bool HostFutexWait(uint32_t* word, uint32_t expected, uint64_t timeoutUs) {
  timespec ts{};
  ts.tv_sec = time_t(timeoutUs / 1000000);
  ts.tv_nsec = long(timeoutUs % 1000000) * 1000;
  // Shared between processes: no FUTEX_PRIVATE_FLAG.
  const long rc = syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
  return rc == 0 || errno != ETIMEDOUT;
}

void HostFutexWake(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, 0x7fffffff, nullptr, nullptr, 0); }

bool HostProcessAlive(int pid) { return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }
