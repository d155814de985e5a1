// Linux back end of what the programs of a shared machine file share: a
// named pipe per follower of the virtual clock as its bell, futexes on words
// of the shared block, the guards and conditions the block holds (host.h),
// and what /proc tells of another program (alive, stopped, its start time).
//
// The guards are plain futex words rather than pthread mutexes: every bit
// pattern a machine file can hold is a state they understand (free, or held
// by a process number), so a file of garbage, a holder that died, stopped,
// or whose number another process has taken since, costs a short wait and
// never a hang or a library assertion.
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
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
  if (path.empty()) return;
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

void HostFutexWake(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

bool HostProcessAlive(int pid) { return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

HostProcessState HostProcessLook(int pid, uint64_t& start) {
  start = 0;
  if (pid <= 0) return HostProcessState::kGone;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return HostProcessAlive(pid) ? HostProcessState::kRunning : HostProcessState::kGone;
  char buf[1024];
  ssize_t n;
  do {
    n = read(fd, buf, sizeof buf - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return HostProcessState::kGone;
  buf[n] = '\0';
  // "pid (name) state ppid ...": the name may hold anything, so the fields
  // are counted from its last ')'. The start time is field 22.
  const char* p = std::strrchr(buf, ')');
  if (p == nullptr || p[1] != ' ') return HostProcessState::kRunning;
  const char state = p[2];
  if (state == 'Z' || state == 'X' || state == 'x') return HostProcessState::kGone;
  p += 2;
  for (int field = 3; field < 22 && p != nullptr; ++field) {
    p = std::strchr(p, ' ');
    if (p != nullptr) ++p;
  }
  if (p != nullptr) start = std::strtoull(p, nullptr, 10);
  return state == 'T' || state == 't' ? HostProcessState::kStopped : HostProcessState::kRunning;
}

// ---- Guards and conditions ------------------------------------------------------------

namespace {

// This process's number and start time, taken once (and again in a child).
int gSelf = 0;
uint64_t gSelfStart = 0;
bool gSelfStartKnown = false;

void ForgetSelf() {
  gSelf = 0;
  gSelfStartKnown = false;
}

[[maybe_unused]] const int gAtFork = pthread_atfork(nullptr, nullptr, ForgetSelf);

uint32_t Self() {
  if (gSelf == 0) gSelf = int(getpid());
  return uint32_t(gSelf);
}

}  // namespace

uint64_t HostProcessStartTime() {
  if (!gSelfStartKnown) {
    HostProcessLook(int(Self()), gSelfStart);
    gSelfStartKnown = true;
  }
  return gSelfStart;
}

namespace {

// A guard: `word` is 0 when free, else the holder's process number, with
// kWaiters set while another program sleeps on it. `start` is the holder's
// start time, `released` counts the contended releases (so that a waiter
// sees a holder that takes it again and again is not one stuck).
struct Guard {
  uint32_t word;
  uint32_t released;
  uint64_t start;
};
static_assert(sizeof(Guard) <= 64);
constexpr uint32_t kWaiters = 0x80000000u;
constexpr uint32_t kHolder = 0x7FFFFFFFu;
// A holder that holds the guard this long without letting go is looked at.
constexpr uint64_t kGuardLookUs = 50000;
// A stopped holder is taken over once it has held the guard this long.
constexpr uint64_t kGuardStoppedMostUs = 200000;

template <typename T>
std::atomic_ref<T> At(T& v) {
  return std::atomic_ref<T>(v);
}

void Taken(Guard& g) { At(g.start).store(HostProcessStartTime(), std::memory_order_relaxed); }

// Whether the holder `holder`, seen holding the guard without a release for
// `heldUs`, is to be taken over: dead, another process on its number, this
// very process (which holds none of its guards here: garbage), stopped a
// while, or holding it far longer than any program does.
bool HolderGone(Guard& g, uint32_t holder, uint64_t heldUs) {
  if (heldUs < kGuardLookUs) return false;
  if (heldUs >= kHostGuardHoldMostUs || holder == Self()) return true;
  uint64_t start = 0;
  const HostProcessState state = HostProcessLook(int(holder), start);
  if (state == HostProcessState::kGone) return true;
  const uint64_t recorded = At(g.start).load(std::memory_order_relaxed);
  if (start != 0 && recorded != 0 && recorded != start) return true;
  return state == HostProcessState::kStopped && heldUs >= kGuardStoppedMostUs;
}

void GuardEnterSlow(Guard& g) {
  const uint32_t self = Self();
  uint32_t seenHolder = 0, seenReleased = 0;
  uint64_t seenSince = 0;
  for (;;) {
    uint32_t v = At(g.word).load();
    const uint32_t holder = v & kHolder;
    if (holder == 0) {
      // Taken as contended: this program wakes the others when it leaves.
      if (At(g.word).compare_exchange_strong(v, self | kWaiters)) return Taken(g);
      continue;
    }
    const uint64_t now = HostMonotonicUs();
    const uint32_t released = At(g.released).load();
    if (holder != seenHolder || released != seenReleased || seenSince == 0) {
      seenHolder = holder;
      seenReleased = released;
      seenSince = now;
    } else if (HolderGone(g, holder, now - seenSince)) {
      if (At(g.word).compare_exchange_strong(v, self | kWaiters)) return Taken(g);
      continue;
    }
    if ((v & kWaiters) == 0 && !At(g.word).compare_exchange_strong(v, v | kWaiters)) continue;
    HostFutexWait(&g.word, v | kWaiters, kGuardLookUs);
  }
}

struct Condition {
  uint32_t serial;
};
static_assert(sizeof(Condition) <= 64);

}  // namespace

void HostGuardInit(void* area, bool) { std::memset(area, 0, 64); }

void HostGuardEnter(void* area) {
  Guard& g = *static_cast<Guard*>(area);
  uint32_t free = 0;
  if (At(g.word).compare_exchange_strong(free, Self())) return Taken(g);
  GuardEnterSlow(g);
}

void HostGuardLeave(void* area) {
  Guard& g = *static_cast<Guard*>(area);
  const uint32_t self = Self();
  uint32_t v = At(g.word).load();
  // Taken over meanwhile (this program was stopped or slow): the guard is
  // another's now and stays so.
  while ((v & kHolder) == self) {
    if (!At(g.word).compare_exchange_weak(v, 0)) continue;
    if (v & kWaiters) {
      At(g.released).fetch_add(1);
      HostFutexWake(&g.word);
    }
    return;
  }
}

void HostConditionInit(void* area, bool) { std::memset(area, 0, 64); }

void HostConditionWait(void* area, void* guard, uint64_t untilUs) {
  Condition& c = *static_cast<Condition*>(area);
  const uint32_t serial = At(c.serial).load();
  HostGuardLeave(guard);
  const uint64_t now = HostMonotonicUs();
  if (untilUs > now) HostFutexWait(&c.serial, serial, untilUs - now);
  HostGuardEnter(guard);
}

void HostConditionWakeAll(void* area) {
  Condition& c = *static_cast<Condition*>(area);
  At(c.serial).fetch_add(1);
  HostFutexWake(&c.serial);
}
