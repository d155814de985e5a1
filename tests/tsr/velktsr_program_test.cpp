// The built velktsr, run headless in a folder of its own: its console lines
// and exit code, and the resident copy it leaves, which SIGTERM ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "devices/hd44780.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"
#include "tests/support/display_fixture.h"
#include "tests/support/player_screen.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string VelktsrBinary() { return BuildDir() + "/tsr/velktsr"; }

class VelktsrProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Scratch());
    LcdPanelConfig panel;
    panel.lines = 2;
    panel.length = 16;
    dir.WriteFile("velklcd.cfg", LcdConfigText(panel));
  }
  void TearDown() override {
    for (int pid : ResidentCopies()) kill(pid, SIGKILL);
    fs::remove_all(Scratch());
  }
  std::string Scratch() const { return dir.Path() + ".run"; }
  HostRun Velktsr() {
    return RunHostProgram(VelktsrBinary(), {}, dir.Path(), Scratch(), {"VELK_CLOCK=virtual"});
  }
  // Processes of the built velktsr whose current folder is this test's.
  std::vector<int> ResidentCopies() const {
    std::vector<int> pids;
    std::error_code ec;
    const fs::path exe = fs::canonical(VelktsrBinary(), ec);
    const fs::path here = fs::canonical(dir.Path(), ec);
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ec2;
      if (fs::read_symlink(e.path() / "exe", ec2) == exe && fs::read_symlink(e.path() / "cwd", ec2) == here)
        pids.push_back(std::stoi(name));
    }
    return pids;
  }
  TempDir dir;
};

TEST_F(VelktsrProgramTest, WithoutVelktsrCfgItSaysSoAndEndsWithOne) {
  const HostRun run = Velktsr();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("VeLK TSR for MPXPlay LCD output"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Loading config...VELKTSR.CFG not found!"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("VeLK TSR Loaded."), std::string::npos);
  EXPECT_TRUE(ResidentCopies().empty());
}

TEST_F(VelktsrProgramTest, DelayFactorZeroEndsWithOneNamingTheKey) {
  dir.WriteFile("velktsr.cfg", "[TSR Settings]\r\nDelayFactor=0\r\nRefreshDelay=1\r\n");
  const HostRun run = Velktsr();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("DelayFactor in [TSR Settings] must be 1 to 255"), std::string::npos) << run.out;
  EXPECT_TRUE(ResidentCopies().empty());
}

TEST_F(VelktsrProgramTest, WithoutVelklcdCfgItSaysSoAndEndsWithOne) {
  dir.Remove("velklcd.cfg");
  dir.WriteFile("velktsr.cfg", "[TSR Settings]\r\nDelayFactor=1\r\n");
  const HostRun run = Velktsr();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("Loading config...Error opening LCD config file: velklcd.cfg!"), std::string::npos)
      << run.out;
}

TEST_F(VelktsrProgramTest, StaysResidentUntilSigterm) {
  dir.WriteFile("velktsr.cfg", "[TSR Settings]\r\nDelayFactor=1\r\n[Keyboard Settings]\r\nKeyboardEnabled=1\r\n");
  const HostRun run = Velktsr();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Done!\nKeyboard enabled!\nVeLK TSR Loaded.\n"), std::string::npos) << run.out;
  std::vector<int> copies = ResidentCopies();
  ASSERT_EQ(copies.size(), 1u);
  // A second load is a second copy.
  EXPECT_EQ(Velktsr().exitCode, 0);
  copies = ResidentCopies();
  ASSERT_EQ(copies.size(), 2u);
  for (int pid : copies) ASSERT_EQ(kill(pid, SIGTERM), 0);
  // Each copy ends within a few of its waits; a generous bound keeps a
  // broken stop from hanging the test.
  for (int i = 0; i < 400 && !ResidentCopies().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(ResidentCopies().empty());
}

TEST_F(VelktsrProgramTest, TheResidentCopyShowsThePlayerOfItsMachine) {
  dir.WriteFile("velktsr.cfg",
                "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[Line1]\r\nLineAValue=%FNM\r\n"
                "[Line2]\r\nLineAValue=%M3U %STM\r\n" + PlayerScreenSettings());
  const std::string machine = Scratch() + "/jukebox.machine";
  const HostRun run = RunHostProgram(VelktsrBinary(), {}, dir.Path(), Scratch(),
                                     {"VELK_CLOCK=virtual", "VELK_MACHINE=" + machine});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_EQ(ResidentCopies().size(), 1u);
  // This test takes the player's part: it draws its screen on the same
  // machine, and as the program in the foreground it moves the machine's
  // virtual time, which the resident copy follows tick by tick.
  std::string error;
  MachineSettings().virtualClock = true;
  MachineSettings().machineFile = machine;
  ASSERT_TRUE(MachineOpenShared(machine, error)) << error;
  ClockStart();
  DrawPlayerScreen(PlayerScreen{});
  for (int i = 0; i < 400 && Hd44780LineText(2) != "   7/12 01:23   "; ++i) {
    Delay(55);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));   // until the copy follows
  }
  EXPECT_EQ(Hd44780LineText(1), "    SONG.MP3    ");
  EXPECT_EQ(Hd44780LineText(2), "   7/12 01:23   ");
  // The player goes: the display is cleared.
  ScreenBlank();
  for (int i = 0; i < 400 && Hd44780LineText(1) != std::string(16, ' '); ++i) {
    Delay(55);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(Hd44780LineText(1), std::string(16, ' '));
  MachineSettings() = MachineSettingsRecord{};
  ClockStart();
  for (int pid : ResidentCopies()) kill(pid, SIGTERM);
  for (int i = 0; i < 400 && !ResidentCopies().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(ResidentCopies().empty());
}

}  // namespace
