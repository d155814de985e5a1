// What a failing program leaves readable once its screen view is gone: the
// console lines it wrote that were not echoed to stdout (a ring of the last
// ones since the screen was cleared), and which ends count as failures.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/bios/console.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/program_end.h"
#include "tests/support/sim_pc.h"

namespace {

using Lines = std::vector<std::string>;

class FatalLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Start();
    ConSetStdoutEcho(false);
    ConClear();
  }
  void TearDown() override { ConSetStdoutEcho(false); }
  SimPc pc;
};

TEST_F(FatalLinesTest, TheLinesSinceTheLastClearAreKeptInOrderWithTheLineBeingWritten) {
  ConWriteLine("old");
  ConClear();
  ConGotoXY(1, 6);
  ConWriteLine("VeLK Start");
  ConWrite("Loading config...");
  ConWriteLine("not found!");
  ConWriteLine();
  ConWrite("half");
  EXPECT_EQ(ConUnechoedLines(), (Lines{"VeLK Start", "Loading config...not found!", "", "half"}));
}

TEST_F(FatalLinesTest, ALineLongerThanTheScreenIsOneLineAndScreenContentIsNone) {
  const std::string long100(100, 'x');
  ConWriteLine(long100);
  // The display's mirror and the status panel are drawn, not written.
  ConGotoXY(1, 20);
  ConWriteScreen("MENU ON THE SCREEN");
  ConGotoXY(1, 22);
  ConWriteLine("Error!");
  EXPECT_EQ(ConUnechoedLines(), (Lines{long100, "Error!"}));
}

TEST_F(FatalLinesTest, OnlyTheLastOnesAreKept) {
  for (int i = 0; i < kConLinesKept + 5; ++i) ConWriteLine("line " + std::to_string(i));
  const Lines kept = ConUnechoedLines();
  ASSERT_EQ(kept.size(), size_t(kConLinesKept));
  EXPECT_EQ(kept.front(), "line 5");
  EXPECT_EQ(kept.back(), "line " + std::to_string(kConLinesKept + 4));
}

TEST_F(FatalLinesTest, LinesEchoedToStdoutAreNotKeptAgain) {
  ConWriteLine("shown on the screen only");
  ConSetStdoutEcho(true);
  testing::internal::CaptureStdout();
  ConWriteLine("echoed");
  ConWrite("echoed too, not ended");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ConUnechoedLines(), (Lines{"shown on the screen only"}));
}

// Whether the end is a failure, as an exit hook sees it.
bool gSeen = false;
void RecordFailure() { gSeen = PlatformEndIsFailure(); }

TEST_F(FatalLinesTest, AnEndIsAFailureByItsCodeOrWhileTheProgramSaysSo) {
  struct Case {
    int code;
    bool endIsFailure;
    bool failure;
  } cases[] = {
      {0, false, false},  // a normal end
      {1, false, true},   // an error
      {3, false, true},   // the key input ended
      {0, true, true},    // a start-up that stopped with code 0
      {2, true, true},
  };
  for (const Case& c : cases) {
    SetEndIsFailure(c.endIsFailure);
    AtPlatformExit(RecordFailure);
    gSeen = !c.failure;
    EXPECT_EQ(ExitCodeOf([&] { PlatformExit(c.code); }), c.code);
    EXPECT_EQ(gSeen, c.failure) << c.code << " " << c.endIsFailure;
  }
  // Outside an end nothing is a failure yet.
  SetEndIsFailure(true);
  EXPECT_FALSE(PlatformEndIsFailure());
}

TEST_F(FatalLinesTest, AnEndASignalAskedForIsNoFailure) {
  SetEndIsFailure(true);
  AtPlatformExit(RecordFailure);
  gSeen = true;
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(ExitCodeOf([] { InterruptPoint(); }), 128 + SIGTERM);
  EXPECT_FALSE(gSeen);
}

TEST_F(FatalLinesTest, EveryMachineOpenedStartsWithNormalEnds) {
  SetEndIsFailure(true);
  SimPc next;
  next.Start();
  AtPlatformExit(RecordFailure);
  gSeen = true;
  EXPECT_EQ(ExitCodeOf([] { PlatformExit(0); }), 0);
  EXPECT_FALSE(gSeen);
}

}  // namespace
