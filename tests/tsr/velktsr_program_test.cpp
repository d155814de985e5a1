// The built velktsr, run headless in a folder of its own: its console lines
// and exit code, and the resident copy it leaves, which SIGTERM ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "devices/displays/gameboy.h"
#include "devices/displays/hd44780.h"
#include "devices/displays/lcd_serial.h"
#include "devices/displays/serpar.h"
#include "devices/displays/vfd.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"
#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/player_screen.h"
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
    LeaveMachine();
    fs::remove_all(Scratch());
  }
  // Takes the player's part on `machine`: as the program in the foreground
  // this test moves the machine's virtual time, which the resident copy
  // follows tick by tick.
  void JoinMachine(const std::string& machine) {
    std::string error;
    MachineSettings().virtualClock = true;
    MachineSettings().machineFile = machine;
    ASSERT_TRUE(MachineOpenShared(machine, error)) << error;
    ClockStart();
  }
  void LeaveMachine() {
    MachineSettings() = MachineSettingsRecord{};
    ClockStart();
  }
  // Moves the machine's time a tick at a time until `done` (at most 400 ticks).
  template <class Done>
  void TicksUntil(Done done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      Delay(55);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));   // until the copy follows
    }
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

// Started with no machine setting, the resident copy is on the machine of
// its jukebox folder, and keys typed into another program of that machine
// (velk, the player) reach its keyboard handler.
TEST_F(VelktsrProgramTest, WithNoSettingItSharesTheJukeboxMachineAndSeesKeysTypedElsewhere) {
  dir.WriteFile("velktsr.cfg",
                "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[LCD Output]\r\nShowNumLock=1\r\n"
                "[Line1]\r\nLineAValue=%FNM\r\n[Line2]\r\nLineAValue=5\r\n"
                "[Keyboard Settings]\r\nKeyboardEnabled=1\r\nPlayViewToggle=68\r\n" + PlayerScreenSettings());
  const std::string runtime = Scratch() + "/runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const HostRun run = RunHostProgram(VelktsrBinary(), {}, dir.Path(), Scratch(),
                                     {"VELK_CLOCK=virtual", "VELK_MACHINE=", "XDG_RUNTIME_DIR=" + runtime});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_EQ(ResidentCopies().size(), 1u);
  // This test is the other program of the jukebox: it finds the same file.
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string oldRuntime = old ? old : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string machine, error;
  const bool found = MachineSettingsDefaultMachineFile("C=" + dir.Path(), false, machine, error);
  if (old) setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(found) << error;
  ASSERT_TRUE(fs::exists(machine)) << machine;
  JoinMachine(machine);
  DrawPlayerScreen(PlayerScreen{});
  TicksUntil([] { return Hd44780LineText(1).find("SONG.MP3") != std::string::npos; });
  ASSERT_NE(Hd44780LineText(1).find("SONG.MP3"), std::string::npos) << Hd44780LineText(1);
  // The list view key, typed into this program.
  KeyboardHardwareKey(68, 0);
  TicksUntil([] { return Hd44780LineText(1).find("Second song") != std::string::npos; });
  EXPECT_NE(Hd44780LineText(1).find(">Second song"), std::string::npos) << Hd44780LineText(1);
  for (int pid : ResidentCopies()) kill(pid, SIGTERM);
  for (int i = 0; i < 400 && !ResidentCopies().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(ResidentCopies().empty());
}

// The resident copy on the other display kinds of the parallel port, each on
// its emulated device: the same lines as on the HD44780.
TEST_F(VelktsrProgramTest, TheResidentCopyShowsThePlayerOnEveryParallelKind) {
  struct Kind {
    const char* device;
    const char* section;
    std::string (*line)(uint8_t);
    size_t length;
  };
  const Kind kinds[] = {
      {"serpar", "[SP]\r\nLCDType=6\r\nLPTPort=888\r\nCommandChar=254\r\nGotoXY=71\r\nStartRow=1\r\n"
                 "StartColumn=1\r\nClearScreen=88\r\nCustomChar=78\r\n",
       SerparLineText, 16},
      {"vfd", "[SP]\r\nLCDType=4\r\nLPTPort=888\r\nRS_Pin=16\r\nRW_Pin=14\r\nEnable_Pin=1\r\n", VfdLineText, 16},
      {"gameboy", "[SP]\r\nLCDType=3\r\n", GameboyLineText, 20},
  };
  dir.WriteFile("velktsr.cfg",
                "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[Line1]\r\nLineAValue=%FNM\r\n"
                "[Line2]\r\nLineAValue=%M3U %STM\r\n" + PlayerScreenSettings());
  for (const Kind& k : kinds) {
    dir.WriteFile("velklcd.cfg", std::string("[LCD Settings]\r\nlcdlines=2\r\nlcdlength=16\r\nLCD=SP\r\n") + k.section);
    const std::string machine = Scratch() + "/" + k.device + ".machine";
    const HostRun run = RunHostProgram(VelktsrBinary(), {}, dir.Path(), Scratch(),
                                       {"VELK_CLOCK=virtual", "VELK_MACHINE=" + machine,
                                        std::string("VELK_LPT1=") + k.device});
    ASSERT_EQ(run.exitCode, 0) << k.device << run.out << run.err;
    JoinMachine(machine);
    DrawPlayerScreen(PlayerScreen{});
    const std::string want1 = Padded("    SONG.MP3", k.length), want2 = Padded("   7/12 01:23", k.length);
    TicksUntil([&] { return k.line(2) == want2; });
    EXPECT_EQ(k.line(1), want1) << k.device;
    EXPECT_EQ(k.line(2), want2) << k.device;
    LeaveMachine();
    for (int pid : ResidentCopies()) kill(pid, SIGTERM);
    for (int i = 0; i < 400 && !ResidentCopies().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(ResidentCopies().empty());
  }
}

// The same on a serial display module (the emulated one on COM2): velktsr's
// own copy of the serial driver opens the port and its lines reach the
// module's glass, which the machine keeps for every program of it.
TEST_F(VelktsrProgramTest, TheResidentCopyShowsThePlayerOnASerialModule) {
  dir.WriteFile("velklcd.cfg",
                "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=16\r\nLCD=Module\r\n"
                "[Module]\r\nLCDType=2\r\nComport=2\r\nBaudRate=19200\r\nCommandChar=254\r\n"
                "ClearScreen=88\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\nCustomChar=78\r\n");
  dir.WriteFile("velktsr.cfg",
                "[TSR Settings]\r\nDelayFactor=1\r\nRefreshDelay=1\r\n[Line1]\r\nLineAValue=%FNM\r\n"
                "[Line2]\r\nLineAValue=%M3U %STM\r\n" + PlayerScreenSettings());
  const std::string machine = Scratch() + "/jukebox.machine";
  const HostRun run =
      RunHostProgram(VelktsrBinary(), {}, dir.Path(), Scratch(),
                     {"VELK_CLOCK=virtual", "VELK_MACHINE=" + machine, "VELK_LPT1=none", "VELK_COM2=lcd-serial"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("UART Error"), std::string::npos) << run.out;
  ASSERT_EQ(ResidentCopies().size(), 1u);
  JoinMachine(machine);
  DrawPlayerScreen(PlayerScreen{});
  TicksUntil([] { return LcdSerialLineText(2) == "   7/12 01:23   "; });
  EXPECT_EQ(LcdSerialLineText(1), "    SONG.MP3    ");
  EXPECT_EQ(LcdSerialLineText(2), "   7/12 01:23   ");
  for (int pid : ResidentCopies()) kill(pid, SIGTERM);
  for (int i = 0; i < 400 && !ResidentCopies().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(ResidentCopies().empty());
}

}  // namespace
