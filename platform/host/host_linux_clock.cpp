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
#include "platform/host/host_sys.h"

namespace {

// Why the bell opened as `fd` is not a named pipe of this user's alone, ""
// when it is.
std::string BellFault(int fd) {
  struct stat st;
  if (!SysFstat(fd, st)) return SysLastErrorText();
  if (!S_ISFIFO(st.st_mode)) return "it is not a named pipe";
  std::string why;
  return HostOpenFileIsOwnOnly(fd, why) ? "" : why;
}

// Puts the fresh name `from` in place as `to`, never over a file that is
// there (EEXIST then): renameat2 with RENAME_NOREPLACE, or where the file
// system does not know it a second name made and the first removed.
bool PlaceNew(const std::string& from, const std::string& to) {
  if (SysRenameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)) return true;
  if (SysLastErrno() != EINVAL && SysLastErrno() != ENOSYS) return false;
  if (!SysLinkAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str())) return false;
  SysUnlinkAt(AT_FDCWD, from.c_str(), 0);
  return true;
}

// Whether `path` is a named pipe of this user's alone, looked at by name
// without following a link.
bool IsOwnBell(const std::string& path) {
  struct stat st;
  std::string why;
  return SysFstatAt(AT_FDCWD, path.c_str(), st, AT_SYMLINK_NOFOLLOW) && S_ISFIFO(st.st_mode) &&
         HostFileIsOwnOnly(path, why);
}

// A new bell: made mode 0600 under a fresh name of this process, opened and
// checked there, then put in place, so the bell is whole and this user's
// before anybody can see it by its name. -1 with `error`; `taken` when a
// file came into its place meanwhile.
int MakeBell(const std::string& path, const std::string& bell, bool& taken, std::string& error) {
  taken = false;
  // The fresh name holds the moment it is made too, so nobody can make it
  // ahead; a name that is there all the same is left alone and another
  // taken.
  std::string fresh;
  bool made = false;
  for (int round = 0; round < 4 && !made; ++round) {
    fresh = path + "." + std::to_string(HostProcessId()) + "-" + std::to_string(HostMonotonicUs() + round) + ".new";
    made = SysMkfifoAt(AT_FDCWD, fresh.c_str(), 0600);
    if (!made && SysLastErrno() != EEXIST) break;
  }
  if (!made) {
    error = bell + " cannot be made: " + SysLastErrorText();
    return -1;
  }
  const int fd = SysOpenAt(AT_FDCWD, fresh.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW);
  std::string why = fd < 0 ? SysLastErrorText() : BellFault(fd);
  if (why.empty() && PlaceNew(fresh, path)) return fd;
  if (why.empty()) {
    taken = SysLastErrno() == EEXIST;
    why = SysLastErrorText();
  }
  if (fd >= 0) SysClose(fd);
  SysUnlinkAt(AT_FDCWD, fresh.c_str(), 0);
  error = bell + " cannot be made: " + why;
  return -1;
}

}  // namespace

int HostBellOpen(const std::string& path, std::string& error) {
  const std::string bell = "the clock bell " + path;
  for (int round = 0; round < 3; ++round) {
    struct stat looked;
    if (!SysFstatAt(AT_FDCWD, path.c_str(), looked, AT_SYMLINK_NOFOLLOW)) {
      if (SysLastErrno() != ENOENT) {
        error = bell + " cannot be used: " + SysLastErrorText();
        return -1;
      }
      bool taken = false;
      const int fd = MakeBell(path, bell, taken, error);
      if (fd >= 0 || !taken) return fd;
      continue;  // looked at as one that was there
    }
    // One that is there (this program's own, kept while it was dropped, or
    // a leftover of its process number) is used once checked; a device or
    // a link in its place is never opened at all.
    if (!S_ISFIFO(looked.st_mode)) {
      error = bell + " is refused: " + (S_ISLNK(looked.st_mode) ? "it is a symbolic link" : "it is not a named pipe");
      return -1;
    }
    // Looked at by name first (another user's pipe this user may not even
    // open), then again on the opened pipe.
    std::string why;
    if (!HostFileIsOwnOnly(path, why)) {
      error = bell + " is refused: " + why;
      return -1;
    }
    // Read-write: the pipe never reads as ended between two rings.
    const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
      if (SysLastErrno() == ENOENT) continue;
      error = bell + " cannot be opened: " + SysLastErrorText();
      return -1;
    }
    struct stat st;
    why = BellFault(fd);
    if (why.empty() && (!SysFstat(fd, st) || st.st_dev != looked.st_dev || st.st_ino != looked.st_ino))
      why = "it was replaced while it was opened";
    if (why.empty()) return fd;
    SysClose(fd);
    error = bell + " is refused: " + why;
    return -1;
  }
  error = bell + " cannot be made: it keeps coming and going";
  return -1;
}

void HostBellClose(int fd, const std::string& path) {
  if (fd >= 0) SysClose(fd);
  // Only a bell of this user's goes: a file somebody else put in its place
  // stays (a bell that is gone already, a follower that ended, is no fault).
  if (!path.empty() && IsOwnBell(path)) SysUnlinkAt(AT_FDCWD, path.c_str(), 0);
}

bool HostBellRing(const std::string& path) {
  const int fd = SysOpenAt(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  // Rung only when it is a bell of this user's: nobody listens at a file
  // somebody else put there.
  if (!BellFault(fd).empty()) {
    SysClose(fd);
    return false;
  }
  const char one = 1;
  // A full pipe has been rung already.
  const bool ok = SysWrite(fd, &one, 1) == 1 || SysLastErrno() == EAGAIN;
  SysClose(fd);
  return ok;
}

bool HostBellDrain(int fd) {
  char buf[256];
  bool rung = false;
  while (SysReadSome(fd, buf, sizeof buf) > 0) rung = true;
  return rung;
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
