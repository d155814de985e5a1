// The interrupt sources, the one platform wait and the program end that a
// signal brings: what wakes a wait, where each kind of source is taken, and
// that a signal runs the program's own shut-down.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

// A source of the test: an event at a set clock time, or a byte in a pipe.
struct FakeSource {
  uint64_t at = kNoDeadline;
  int fd = -1;
  int delivered = 0;
  bool sawHostReady = false;
};
FakeSource gFake;

bool FakePending(bool hostReady) {
  if (hostReady) gFake.sawHostReady = true;
  if (gFake.fd >= 0 && hostReady) return true;
  return gFake.at != kNoDeadline && ClockNowUs() >= gFake.at;
}
void FakeDeliver() {
  ++gFake.delivered;
  gFake.at = kNoDeadline;
  if (gFake.fd >= 0) {
    char b;
    [[maybe_unused]] ssize_t n = read(gFake.fd, &b, 1);
  }
}
uint64_t FakeDeadline() { return gFake.at; }
int FakeFd() { return gFake.fd; }
constexpr InterruptSource kFake = {"test source", FakePending, FakeDeliver, FakeDeadline, FakeFd, false};

class InterruptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    gFake = FakeSource();
    InterruptSourceAdd(&kFake);
  }
  SimPc pc;
};

TEST_F(InterruptsTest, AWaitEndsAtTheNextDeadlineOfASourceAndDeliversIt) {
  const uint64_t start = ClockNowUs();
  gFake.at = start + 30000;
  PlatformWaitUntil(start + 1000000);
  // The virtual clock moved to the source's event, not to the wait's end.
  EXPECT_EQ(ClockNowUs(), start + 30000);
  EXPECT_EQ(gFake.delivered, 1);
  // Without an event the wait runs to its own deadline.
  PlatformWaitUntil(start + 1000000);
  EXPECT_EQ(ClockNowUs(), start + 1000000);
  EXPECT_EQ(gFake.delivered, 1);
}

TEST_F(InterruptsTest, ADelayTakesTheEventsOnItsWay) {
  gFake.at = ClockNowUs() + 400000;
  const uint64_t start = ClockNowUs();
  Delay(1000);
  EXPECT_EQ(gFake.delivered, 1);
  EXPECT_EQ(ClockNowUs() - start, 1000000u);
}

TEST_F(InterruptsTest, AHostDescriptorWakesAWaitWithoutDeadline) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  gFake.fd = p[0];
  ASSERT_EQ(write(p[1], "k", 1), 1);
  PlatformWaitUntil(kNoDeadline);
  EXPECT_EQ(gFake.delivered, 1);
  EXPECT_TRUE(gFake.sawHostReady);
  close(p[0]);
  close(p[1]);
  gFake.fd = -1;
}

TEST_F(InterruptsTest, NothingIsDeliveredWhileInterruptsAreDisabled) {
  gFake.at = ClockNowUs();
  DisableInterrupts();
  InterruptPoint();
  EXPECT_EQ(gFake.delivered, 0);
  EnableInterrupts();
  EXPECT_EQ(gFake.delivered, 1);
}

TEST_F(InterruptsTest, ADeviceRequestRunsItsVectorAtTheNextPoint) {
  static int runs;
  runs = 0;
  SetIntVec(0x0C, [] { ++runs; });
  RequestInterrupt(0x0C);
  EXPECT_EQ(runs, 0);
  InterruptPoint();
  EXPECT_EQ(runs, 1);
  InterruptPoint();
  EXPECT_EQ(runs, 1);
}

// ---- Signals -------------------------------------------------------------------------

int gShutDowns;
int gExitHookRuns;
std::string gOrder;

class SignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    gShutDowns = 0;
    gExitHookRuns = 0;
    gOrder.clear();
    AtPlatformExit([] { gOrder += "exit-hooks;"; });
  }
  SimPc pc;
};

TEST_F(SignalTest, ASignalIsOnlyRecordedUntilTheNextPointThenTheShutDownRuns) {
  SetTerminationHook([] { gOrder += "shut-down;"; });
  ASSERT_EQ(raise(SIGTERM), 0);
  // The handler itself ran no program code.
  EXPECT_EQ(gOrder, "");
  EXPECT_EQ(ExitCodeOf([] { InterruptPoint(); }), 128 + SIGTERM);
  EXPECT_EQ(gOrder, "shut-down;exit-hooks;");
}

TEST_F(SignalTest, NotInsideADeviceOperationsCountingLoop) {
  SetTerminationHook([] { gOrder += "shut-down;"; });
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(ExitCodeOf([] { BusyLoop(100); }), -1);
  EXPECT_EQ(gOrder, "");
  EXPECT_EQ(ExitCodeOf([] { Delay(1); }), 128 + SIGHUP);
  EXPECT_EQ(gOrder, "shut-down;exit-hooks;");
}

TEST_F(SignalTest, ASignalWakesAWaitWithoutDeadline) {
  // Nothing else could end this wait: the keys come from nowhere.
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) PlatformWaitUntil(kNoDeadline);
            }),
            128 + SIGINT);
  EXPECT_EQ(gOrder, "exit-hooks;");
}

TEST_F(SignalTest, TheShutDownItselfRunsWaitsToTheirEnd) {
  static uint64_t waited;
  waited = 0;
  SetTerminationHook([] {
    // A second signal during the shut-down waits its turn.
    raise(SIGTERM);
    const uint64_t start = ClockNowUs();
    Delay(50);
    waited = ClockNowUs() - start;
  });
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(ExitCodeOf([] { InterruptPoint(); }), 128 + SIGTERM);
  EXPECT_EQ(waited, 50000u);
  // The second one is still recorded, for a program that would go on.
  EXPECT_EQ(HostSignalTake(), SIGTERM);
}

}  // namespace

// A device source of the test (a receiver): taken while a started program
// runs too.
int gDeviceDelivered = 0;
uint64_t gDeviceAt = kNoDeadline;
bool DevicePending(bool) { return gDeviceAt != kNoDeadline && ClockNowUs() >= gDeviceAt; }
void DeviceDeliver() {
  ++gDeviceDelivered;
  gDeviceAt = kNoDeadline;
}
uint64_t DeviceDeadline() { return gDeviceAt; }
constexpr InterruptSource kDevice = {"test device", DevicePending, DeviceDeliver, DeviceDeadline, nullptr, true};

TEST_F(InterruptsTest, WhileAStartedProgramRunsOnlyTheDevicesAreTaken) {
  InterruptSourceAddDevice(&kDevice);
  gDeviceDelivered = 0;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  // Both sources are due; the program's end (a pipe of the test) is there.
  gFake.at = ClockNowUs();
  gDeviceAt = ClockNowUs();
  bool ready[1] = {false};
  PlatformWaitProgram(&p[0], 1, kNoDeadline, ready);
  EXPECT_TRUE(ready[0]);
  EXPECT_EQ(gDeviceDelivered, 1);
  EXPECT_EQ(gFake.delivered, 0);   // held: the terminal, the screen, the signals
  EXPECT_FALSE(InterruptsWaitingForProgram());
  // Back in its own flow the program takes what was held.
  InterruptPoint();
  EXPECT_EQ(gFake.delivered, 1);
  // On a virtual clock of its own the time stands still meanwhile: a run
  // is the same however long the other program takes on the host.
  char b;
  ASSERT_EQ(read(p[0], &b, 1), 1);
  const uint64_t start = ClockNowUs();
  gDeviceAt = start + 2000;
  PlatformWaitProgram(&p[0], 1, 3000, ready);
  EXPECT_FALSE(ready[0]);
  EXPECT_EQ(ClockNowUs(), start);
  EXPECT_EQ(gDeviceDelivered, 1);
  close(p[0]);
  close(p[1]);
}
