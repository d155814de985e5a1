// Running outside programs: the parameters the interpreter gets, the folder it
// runs in, the verbose hand-over lines, and the state the front end is in
// afterwards (display set up again with its sparkle characters, NumLock on).
#include "frontend/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "devices/displays/hd44780.h"
#include "display/lcd.h"
#include "display/logo.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos.h"
#include "tests/support/display_fixture.h"
#include "tests/support/front_end_start.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_pc.h"
#include "ui/keys.h"

namespace {

// COMSPEC names a recording program here, so whatever ShellRun or RunProgram starts leaves its
// arguments and folder in record.txt, and Runs() reads them back. Tests change COMSPEC, NumLock,
// ScreenEcho and the settings, which outlive a test; SetUp sets the two environment variables anew
// each time.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = pc.HostPath("record.txt");
    setenv("VELK_TEST_RECORD", record.c_str(), 1);
    setenv("COMSPEC", RecordArgsBinary().c_str(), 1);
    StartFrontEnd(pc, "");
  }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(record); }

  SimPc pc;
  std::string record;
};

TEST_F(ShellTest, TheInterpreterGetsSlashCAndTheCommandOrNothing) {
  ShellRun("PLAYER.EXE -x C:\\LISTS\\VELK.M3U");
  // An empty command starts the interpreter with no parameters, not with a bare /C.
  ShellRun("");
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"/C", "PLAYER.EXE", "-x", "C:\\LISTS\\VELK.M3U"}));
  EXPECT_TRUE(runs[1].args.empty());
}

TEST_F(ShellTest, TheProgramRunsInTheCurrentFolderWhichStaysCurrent) {
  // The file is there to bring the folder into being, so that the change to C:\MUSIC can succeed.
  pc.WriteFile("MUSIC/x", "");
  ASSERT_TRUE(DosChDir("C:\\MUSIC"));
  ShellRun("x");
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].cwd, pc.HostPath("MUSIC"));
  // As in DOS, 0 means the current drive and the answer carries neither drive letter nor leading
  // backslash.
  EXPECT_EQ(DosGetCurDir(0), "MUSIC");
}

TEST_F(ShellTest, RunProgramGivesDosErrors) {
  EXPECT_EQ(RunProgram(" /C x"), kDosOk);
  setenv("COMSPEC", "C:\\NOSUCH.COM", 1);
  EXPECT_EQ(RunProgram(" /C x"), kDosFileNotFound);
  // Without COMSPEC the small PC's own interpreter is looked for beside the
  // running program, which a test program does not have.
  unsetenv("COMSPEC");
  EXPECT_EQ(ShellInterpreter(), "");
  EXPECT_EQ(RunProgram(" /C x"), kDosFileNotFound);
  // Of the three calls only the first found an interpreter.
  EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(ShellTest, AFailedStartIsPassedOverAndTheFrontEndGoesOn) {
  setenv("COMSPEC", "C:\\NOSUCH.COM", 1);
  LcdWriteLine(1, "before");
  // -1 stands for a callback that returned by itself without ending the program.
  EXPECT_EQ(ExitCodeOf([] { ShellRun("x"); }), -1);
  // The blank row shows that the display is set up again even when nothing could be started.
  EXPECT_EQ(pc.DisplayLine(1), std::string(20, ' '));
  EXPECT_TRUE(ScreenEcho);
}

TEST_F(ShellTest, AfterwardsTheDisplayIsClearedWithTheSparkleCharactersAndNumLockIsOn) {
  // Each piece of state starts out opposite to what is expected, so the checks pass only if
  // ShellRun changes it.
  LcdLoadLogoChars();
  LcdWriteLine(2, "some text");
  SetNumLock(false);
  ScreenEcho = false;
  ShellRun("x");
  uint8_t rows[8];
  for (uint8_t n = 0; n < 8; ++n) {
    Hd44780CustomChar(n, rows);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(rows[r], kExpectedSparkleRows[n][r]) << "char " << int(n) << " row " << r;
  }
  EXPECT_EQ(pc.DisplayLine(2), std::string(20, ' '));
  EXPECT_TRUE(NumLockIsOn());
  EXPECT_TRUE(ScreenEcho);
}

TEST_F(ShellTest, NumLockHandOverLeavesNoKeyBehind) {
  Settings.NumLockOff = true;
  SetNumLock(true);
  NumLockHandOver();
  EXPECT_FALSE(NumLockIsOn());
  EXPECT_FALSE(KeyWaiting());

  // Without NumLockOff nothing changes.
  Settings.NumLockOff = false;
  // The first half left the lock off, so it is switched on again before the second.
  SetNumLock(true);
  NumLockHandOver();
  EXPECT_TRUE(NumLockIsOn());
}

TEST_F(ShellTest, VerboseModeShowsTheCommandLineAndWaitsForEnter) {
  FrontEndState.Verbose = true;
  // With no key queued the run ends at the Enter prompt, which comes before the interpreter is
  // started; hence no recorded run.
  EXPECT_EQ(ExitCodeOf([] { ShellRun("dir"); }), kKeysExhaustedExit);
  EXPECT_TRUE(Runs().empty());

  pc.Keys("\n");
  testing::internal::CaptureStdout();
  ShellRun("dir");
  const std::string out = testing::internal::GetCapturedStdout();
  // Searched for rather than compared whole, so other console output around these lines does no
  // harm.
  EXPECT_NE(out.find("Shelling...\n" + RecordArgsBinary() + "  /C dir\npress enter\n"), std::string::npos) << out;
  EXPECT_EQ(Runs().size(), 1u);
}

}  // namespace
