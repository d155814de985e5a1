// The virtual clock: waits take no real time and move the time of day on.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/machine.h"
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
