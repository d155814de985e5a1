// The virtual clock: waits take no real time and move the time of day on; on
// a shared machine the time is the machine's, and its followers take part.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

TEST(VirtualClock, StartsAtTheSetTimeOfDay) {
  SimPc pc;
  pc.Settings().startTimeSec = 8 * 3600 + 30 * 60 + 5;
  pc.Start();
  DosTime t = GetTimeOfDay();
  EXPECT_EQ(t.hour, 8);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 5);
  EXPECT_EQ(t.hundredths, 0);
}

TEST(VirtualClock, DelayAdvancesTheTimeExactly) {
  SimPc pc;
  pc.Start();
  uint64_t before = ClockNowUs();
  Delay(2500);
  EXPECT_EQ(ClockNowUs() - before, 2500000u);
  DosTime t = GetTimeOfDay();
  EXPECT_EQ(t.second, 2);
  EXPECT_EQ(t.hundredths, 50);
}

TEST(VirtualClock, BusyLoopCostsItsIterations) {
  SimPc pc;
  pc.Settings().loopNs = 1000;
  pc.Start();
  uint64_t before = ClockNowUs();
  BusyLoop(0);
  EXPECT_EQ(ClockNowUs(), before);
  BusyLoop(1500);
  EXPECT_EQ(ClockNowUs() - before, 1500u);
  // Fractions of a microsecond add up rather than vanish.
  pc.Settings().loopNs = 300;
  ClockStart();
  before = ClockNowUs();
  for (int i = 0; i < 10; ++i) BusyLoop(1);
  EXPECT_EQ(ClockNowUs() - before, 3u);
}

TEST(VirtualClock, TickCounterFollowsTheTimeOfDay) {
  SimPc pc;
  pc.Settings().startTimeSec = 0;
  pc.Start();
  uint32_t t0 = BiosTicks();
  EXPECT_EQ(t0, 0u);
  Delay(10000);
  // 18.2 ticks a second.
  EXPECT_EQ(BiosTicks(), 182u);
  pc.Settings().startTimeSec = 12 * 3600;
  ClockStart();
  EXPECT_EQ(BiosTicks(), 0x1800B0u / 2);   // noon: half a day of ticks
}

TEST(VirtualClock, TimerHandlerRunsOncePerTickDuringWaits) {
  static int ticks;
  ticks = 0;
  SimPc pc;
  pc.Start();
  BiosTicks();   // the first interrupt point only learns the current tick
  SetIntVec(0x1C, [] { ++ticks; });
  Delay(1000);
  EXPECT_GE(ticks, 18);
  EXPECT_LE(ticks, 19);
}

TEST(VirtualClock, NoHandlerRunsWhileInterruptsAreDisabled) {
  static int ticks;
  ticks = 0;
  SimPc pc;
  pc.Start();
  BiosTicks();
  SetIntVec(0x1C, [] { ++ticks; });
  DisableInterrupts();
  Delay(500);
  EXPECT_EQ(ticks, 0);
  EnableInterrupts();
  EXPECT_GT(ticks, 0);
}

}  // namespace

// ---- The virtual clock of a shared machine ------------------------------------------

TEST(SharedVirtualClock, TheTimeIsTheMachinesAndAGoneFollowerIsDropped) {
  SimPc pc;
  pc.Settings().machineFile = pc.HostPath("MACHINE.VLK");
  pc.Start();
  ClockStepArea& area = Machine().clockStep;
  EXPECT_EQ(area.laidOut, 1u);
  EXPECT_EQ(area.nowUs, ClockNowUs());
  // A follower whose process has ended (its bell never made) holds nobody up.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  area.slot[3].pid = child;
  area.slot[3].tickTaken = area.tick;
  const uint64_t before = ClockNowUs();
  Delay(200);
  EXPECT_EQ(ClockNowUs() - before, 200000u);
  EXPECT_EQ(area.nowUs, ClockNowUs());
  EXPECT_EQ(area.slot[3].pid, 0);
  EXPECT_GE(area.tick, 1u);   // the boundaries were passed one by one
}

TEST(SharedVirtualClock, AFollowerHasASlotAndABellUntilItStops) {
  SimPc pc;
  pc.Settings().machineFile = pc.HostPath("MACHINE.VLK");
  pc.Start();
  const std::string bell = pc.HostPath("MACHINE.VLK.clock" + std::to_string(getpid()));
  ClockFollowStart();
  ASSERT_TRUE(ClockFollowing());
  EXPECT_TRUE(std::filesystem::exists(bell));
  EXPECT_EQ(Machine().clockStep.slot[0].pid, getpid());
  // A follower never moves the machine's time: a counting loop (as inside
  // a handler) runs ahead on its own clock only.
  const uint64_t shared = Machine().clockStep.nowUs;
  BusyLoop(5000);
  EXPECT_EQ(Machine().clockStep.nowUs, shared);
  EXPECT_EQ(ClockNowUs(), shared + 5000);
  ClockFollowStop();
  EXPECT_FALSE(ClockFollowing());
  EXPECT_FALSE(std::filesystem::exists(bell));
  EXPECT_EQ(Machine().clockStep.slot[0].pid, 0);
}
