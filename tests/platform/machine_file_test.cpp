// The shared machine file against programs that stop or die and against
// garbage in it: the guards of the block taken over from a holder that is
// gone, stopped or never was (any bytes in their place), never from a fair
// one; a condition's wait ends by its deadline; the followers of the shared
// virtual clock dropped when they stop or their slot names another process,
// back when they run again, and two programs that move the time never
// waiting for each other; a file cut short under a program ends it with a
// line naming the file. Every actor that could hang
// runs in a child process the test waits for with a deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_clock.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, long(ms % 1000) * 1000000};
  nanosleep(&ts, nullptr);
}

// Child processes of one test, all ended when it ends (also on a failure).
class Children {
 public:
  ~Children() {
    for (pid_t p : pids_) {
      kill(p, SIGCONT);
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  }
  // Runs `body` in a child that ends with its return value as exit code.
  pid_t Start(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    pids_.push_back(pid);
    return pid;
  }
  // The exit code of `pid` (1000 + the signal that killed it), or -1 when
  // it has not ended within `ms`.
  int WaitWithin(pid_t pid, int ms) {
    const uint64_t end = NowMs() + uint64_t(ms);
    for (;;) {
      int status = 0;
      const pid_t got = waitpid(pid, &status, WNOHANG);
      if (got == pid) {
        Forget(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      if (NowMs() >= end) return -1;
      SleepMs(5);
    }
  }
  // Waits until `pid` has stopped (true) or `ms` passed.
  bool StoppedWithin(pid_t pid, int ms) {
    int status = 0;
    const uint64_t end = NowMs() + uint64_t(ms);
    while (NowMs() < end) {
      if (waitpid(pid, &status, WNOHANG | WUNTRACED) == pid && WIFSTOPPED(status)) return true;
      SleepMs(5);
    }
    return false;
  }

 private:
  void Forget(pid_t pid) {
    for (size_t i = 0; i < pids_.size(); ++i)
      if (pids_[i] == pid) pids_.erase(pids_.begin() + long(i));
  }
  std::vector<pid_t> pids_;
};

// 64 bytes every process of a test shares, as a guard area of a machine file.
struct SharedArea {
  SharedArea() {
    p = static_cast<uint8_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  }
  ~SharedArea() { munmap(p, 4096); }
  uint8_t* guard() { return p; }
  uint8_t* cond() { return p + 64; }
  uint32_t& word() { return *reinterpret_cast<uint32_t*>(p); }
  // A flag the processes of a test pass to each other.
  volatile uint32_t& flag(int i) { return *reinterpret_cast<volatile uint32_t*>(p + 256 + 4 * i); }
  uint8_t* p;
};

pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A guard word left behind in a machine file: what it holds, and at most
// how long a program waits before it takes the guard.
struct GuardLeft {
  const char* name;
  void (*fill)(uint8_t* area);
  int mostMs;
};

const GuardLeft kGuardsLeft[] = {
    {"held by a process that died",
     [](uint8_t* a) {
       const uint32_t pid = uint32_t(EndedProcess());
       std::memcpy(a, &pid, 4);
     },
     1000},
    {"every bit set", [](uint8_t* a) { std::memset(a, 0xFF, 64); }, 1000},
    {"bytes of noise",
     [](uint8_t* a) {
       uint32_t x = 0x9E3779B9;
       for (int i = 0; i < 64; ++i) a[i] = uint8_t((x = x * 1103515245 + 12345) >> 16);
     },
     1000},
    // A process that lives but never took it (the number of a holder that
    // died, taken by another process since): its start differs.
    {"held by a live process that started later",
     [](uint8_t* a) {
       const uint32_t pid = uint32_t(getppid());
       const uint64_t start = 1;
       std::memcpy(a, &pid, 4);
       std::memcpy(a + 8, &start, 8);
     },
     1000},
    {"held by this very process", [](uint8_t* a) {
       const uint32_t pid = uint32_t(getpid());
       std::memcpy(a, &pid, 4);
     },
     1000},
    // A live process of the same start that does not let go: the bound.
    {"held by a live process that never lets go",
     [](uint8_t* a) {
       const uint32_t pid = uint32_t(getppid());
       uint64_t start = 0;
       HostProcessLook(int(pid), start);
       std::memcpy(a, &pid, 4);
       std::memcpy(a + 8, &start, 8);
     },
     int(kHostGuardHoldMostUs / 1000) + 1000},
};

TEST(MachineGuard, AGuardLeftInAnyStateIsTakenWithinItsBoundAndWorksAfter) {
  for (const GuardLeft& c : kGuardsLeft) {
    SCOPED_TRACE(c.name);
    SharedArea area;
    Children children;
    const pid_t taker = children.Start([&] {
      c.fill(area.guard());
      const uint64_t start = NowMs();
      HostGuardEnter(area.guard());
      const uint64_t took = NowMs() - start;
      area.flag(0) = uint32_t(took);
      if (took > uint64_t(c.mostMs)) return 2;
      if ((area.word() & 0x7FFFFFFF) != uint32_t(getpid())) return 3;
      HostGuardLeave(area.guard());
      if ((area.word() & 0x7FFFFFFF) != 0) return 4;
      // A whole guard again: taken and let go at once.
      const uint64_t again = NowMs();
      HostGuardEnter(area.guard());
      HostGuardLeave(area.guard());
      return NowMs() - again < 50 ? 0 : 5;
    });
    EXPECT_EQ(children.WaitWithin(taker, c.mostMs + 3000), 0) << "took " << area.flag(0) << " ms";
  }
}

TEST(MachineGuard, AFairHolderIsWaitedForNotTakenOver) {
  SharedArea area;
  HostGuardInit(area.guard(), true);
  Children children;
  const pid_t holder = children.Start([&] {
    HostGuardEnter(area.guard());
    area.flag(0) = 1;   // inside
    SleepMs(400);
    area.flag(1) = 1;   // about to leave
    HostGuardLeave(area.guard());
    return 0;
  });
  const pid_t waiter = children.Start([&] {
    while (area.flag(0) == 0) SleepMs(1);
    HostGuardEnter(area.guard());
    const bool afterLeave = area.flag(1) == 1;
    HostGuardLeave(area.guard());
    return afterLeave ? 0 : 2;
  });
  EXPECT_EQ(children.WaitWithin(waiter, 5000), 0);
  EXPECT_EQ(children.WaitWithin(holder, 5000), 0);
  EXPECT_EQ(area.word(), 0u);
}

TEST(MachineGuard, AStoppedHolderIsTakenOverAndItsLateLeaveLetsNothingGo) {
  SharedArea area;
  HostGuardInit(area.guard(), true);
  Children children;
  const pid_t stopped = children.Start([&] {
    HostGuardEnter(area.guard());
    raise(SIGSTOP);
    // Going on again: the guard is another's now, and stays so.
    HostGuardLeave(area.guard());
    return 0;
  });
  ASSERT_TRUE(children.StoppedWithin(stopped, 5000));
  const pid_t taker = children.Start([&] {
    const uint64_t start = NowMs();
    HostGuardEnter(area.guard());
    area.flag(0) = 1;
    while (area.flag(1) == 0) SleepMs(1);   // held until the test looked
    HostGuardLeave(area.guard());
    return NowMs() - start < 3000 ? 0 : 2;
  });
  const uint64_t end = NowMs() + 3000;
  while (area.flag(0) == 0 && NowMs() < end) SleepMs(5);
  ASSERT_EQ(area.flag(0), 1u) << "the stopped holder's guard was never taken";
  kill(stopped, SIGCONT);
  EXPECT_EQ(children.WaitWithin(stopped, 5000), 0);
  EXPECT_EQ(area.word() & 0x7FFFFFFF, uint32_t(taker));
  area.flag(1) = 1;
  EXPECT_EQ(children.WaitWithin(taker, 5000), 0);
  EXPECT_EQ(area.word(), 0u);
}

TEST(MachineGuard, AConditionWaitEndsByItsDeadlineWhateverItsWordHolds) {
  SharedArea area;
  HostGuardInit(area.guard(), true);
  std::memset(area.cond(), 0xA5, 64);
  Children children;
  const pid_t waiter = children.Start([&] {
    HostGuardEnter(area.guard());
    const uint64_t start = NowMs();
    HostConditionWait(area.cond(), area.guard(), HostMonotonicUs() + 100000);
    const uint64_t took = NowMs() - start;
    const bool held = (area.word() & 0x7FFFFFFF) == uint32_t(getpid());
    HostGuardLeave(area.guard());
    return held && took >= 90 && took < 1000 ? 0 : 2;
  });
  EXPECT_EQ(children.WaitWithin(waiter, 5000), 0);
  // And a wake ends a wait at once.
  const pid_t woken = children.Start([&] {
    HostGuardEnter(area.guard());
    area.flag(0) = 1;
    const uint64_t start = NowMs();
    HostConditionWait(area.cond(), area.guard(), HostMonotonicUs() + 10000000);
    HostGuardLeave(area.guard());
    return NowMs() - start < 5000 ? 0 : 2;
  });
  while (area.flag(0) == 0) SleepMs(1);
  HostGuardEnter(area.guard());   // the waiter sleeps, the guard let go
  HostConditionWakeAll(area.cond());
  HostGuardLeave(area.guard());
  EXPECT_EQ(children.WaitWithin(woken, 8000), 0);
}

// ---- The followers of the shared virtual clock -------------------------------------------

// A shared machine on the virtual clock, laid out by this test process; the
// children it starts share it.
class SharedClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Settings().machineFile = pc.HostPath("MACHINE.VLK");
    pc.Start();
  }
  ClockStepArea& Area() { return Machine().clockStep; }
  bool InSlots(pid_t pid) {
    for (const ClockStepSlot& s : Area().slot)
      if (__atomic_load_n(&s.pid, __ATOMIC_ACQUIRE) == pid) return true;
    return false;
  }
  bool InSlotsWithin(pid_t pid, int ms) {
    const uint64_t end = NowMs() + uint64_t(ms);
    while (!InSlots(pid) && NowMs() < end) SleepMs(5);
    return InSlots(pid);
  }
  // A follower that takes tick after tick until it is ended.
  pid_t StartFollower() {
    return children.Start([]() -> int {
      ClockFollowStart();
      if (!ClockFollowing()) return 2;
      for (;;) PlatformWaitUntil(kNoDeadline);
    });
  }
  // A program that moves the machine's time by `ms`, in `steps` waits, and
  // ends with 0 when that took less than `mostMs` of host time.
  pid_t StartMover(uint32_t ms, int steps, int mostMs) {
    return children.Start([=] {
      const uint64_t start = NowMs();
      for (int i = 0; i < steps; ++i) Delay(ms / uint32_t(steps));
      return NowMs() - start < uint64_t(mostMs) ? 0 : 2;
    });
  }

  SimPc pc;
  Children children;
};

TEST_F(SharedClockTest, AStoppedFollowerIsDroppedAndComesBackWhenItRunsAgain) {
  const pid_t follower = StartFollower();
  ASSERT_TRUE(InSlotsWithin(follower, 5000));
  // It takes the ticks while it runs.
  EXPECT_EQ(children.WaitWithin(StartMover(500, 1, 3000), 5000), 0);
  EXPECT_TRUE(InSlots(follower));
  kill(follower, SIGSTOP);
  ASSERT_TRUE(children.StoppedWithin(follower, 5000));
  // Stopped, it holds the foreground up only for a look, not for good.
  EXPECT_EQ(children.WaitWithin(StartMover(1000, 1, 2000), 8000), 0);
  EXPECT_FALSE(InSlots(follower));
  kill(follower, SIGCONT);
  EXPECT_TRUE(InSlotsWithin(follower, 5000));
  // And it follows again: the foreground waits for its ticks.
  EXPECT_EQ(children.WaitWithin(StartMover(500, 1, 3000), 5000), 0);
  EXPECT_TRUE(InSlots(follower));
  for (const ClockStepSlot& s : Area().slot)
    if (s.pid == follower) EXPECT_EQ(s.tickTaken, Area().tick);
}

TEST_F(SharedClockTest, ASlotWhoseNumberAnotherProcessHasNowIsDroppedAtOnce) {
  // A process on the number of a follower that died: it lives, its bell is
  // there and listened to, but it never takes a tick and started later.
  const pid_t other = children.Start([]() -> int {
    for (;;) pause();
  });
  const std::string bell = pc.Settings().machineFile + ".clock" + std::to_string(other);
  ASSERT_EQ(mkfifo(bell.c_str(), 0600), 0);
  const int listening = open(bell.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(listening, 0);
  Area().slot[5].start = 1;
  Area().slot[5].tickTaken = Area().tick;
  __atomic_store_n(&Area().slot[5].pid, other, __ATOMIC_RELEASE);
  // Well before the bound of a follower that does not answer.
  EXPECT_EQ(children.WaitWithin(StartMover(500, 1, 1500), 5000), 0);
  EXPECT_EQ(Area().slot[5].pid, 0);
  // The bell may be another follower's: it stays.
  EXPECT_TRUE(std::filesystem::exists(bell));
  close(listening);
}

TEST_F(SharedClockTest, TwoProgramsThatMoveTheTimeAndOneFollowerAllGoOn) {
  const pid_t follower = StartFollower();
  ASSERT_TRUE(InSlotsWithin(follower, 5000));
  const uint64_t before = Area().nowUs;
  // Two players (or a resident that found no slot) move the time at once.
  const pid_t one = StartMover(3000, 30, 8000);
  const pid_t two = StartMover(3000, 30, 8000);
  EXPECT_EQ(children.WaitWithin(one, 12000), 0);
  EXPECT_EQ(children.WaitWithin(two, 12000), 0);
  // The follower answered every tick in time: it was never dropped.
  EXPECT_TRUE(InSlots(follower));
  EXPECT_GE(Area().nowUs, before + 3000000);
}

TEST_F(SharedClockTest, AMachineTimeOfGarbageStartsOverAtItsTimeOfDay) {
  Area().nowUs = ~uint64_t(0) - 5;
  const uint64_t now = ClockNowUs();
  EXPECT_LT(now, 86400ull * 1000000);
  Delay(100);
  EXPECT_EQ(ClockNowUs() - now, 100000u);
  const DosTime t = GetTimeOfDay();
  EXPECT_LT(t.hour, 24);
}

// ---- A machine file cut short ---------------------------------------------------------

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MachineFileCut, AFileCutShortUnderTheProgramEndsItWithALineNamingTheFile) {
  SimPc pc;
  const std::string file = pc.HostPath("MACHINE.VLK");
  const std::string err = pc.HostPath("err.txt");
  Children children;
  const pid_t program = children.Start([&] {
    std::string error;
    if (!MachineOpenShared(file, error)) return 2;
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (e == nullptr) return 3;
    std::filesystem::resize_file(file, 100);
    // The screen lies past the cut.
    volatile uint8_t seen = Machine().text[4000];
    (void)seen;
    return 4;
  });
  EXPECT_EQ(children.WaitWithin(program, 5000), 70);
  EXPECT_EQ(ReadAll(err), "velk platform: the machine file " + file +
                              " was cut short while this program had it open (something other than the programs of "
                              "this machine changed it); ending\n");
}

TEST(MachineFileCut, ABusErrorElsewhereIsTheFaultItIs) {
  SimPc pc;
  const std::string file = pc.HostPath("MACHINE.VLK");
  const std::string other = pc.HostPath("other.bin");
  pc.WriteFile("other.bin", std::string(8192, 'x'));
  Children children;
  const pid_t program = children.Start([&] {
    std::string error;
    if (!MachineOpenShared(file, error)) return 2;
    const int fd = open(other.c_str(), O_RDWR);
    auto* p = static_cast<volatile uint8_t*>(mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
    if (ftruncate(fd, 0) != 0) return 3;
    volatile uint8_t seen = p[5000];
    (void)seen;
    return 4;
  });
  EXPECT_EQ(children.WaitWithin(program, 5000), 1000 + SIGBUS);
}

}  // namespace
