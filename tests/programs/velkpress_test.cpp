// The built velkpress: which machine it presses on when no machine file is
// named, and what it says when nothing can take the press; and the press box
// that velk makes beside a named machine file in a folder others may write
// (a planted one refused, its own gone when velk ends).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built velkpress as a separate process and checks its exit code, its error text and what
// it leaves on disk. The fixture gives each test a jukebox folder and, beside it, a scratch folder
// holding an empty runtime folder. The environment passed to the program decides which machine it
// looks for. No test starts a jukebox, so every run here ends in a refusal with exit code 1.
std::string VelkPressBinary() { return BuildDir() + "/frontend/velkpress"; }

class VelkPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Runtime());
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  // This is a sibling of the temp folder, not a child, so TearDown has to remove it itself.
  std::string Scratch() const { return dir.Path() + ".run"; }
  std::string Runtime() const { return Scratch() + "/runtime"; }
  TempDir dir;
};

TEST_F(VelkPressTest, WithNoSettingItPressesOnTheJukeboxOfTheCurrentFolder) {
  const HostRun run = RunHostProgram(VelkPressBinary(), {"000000000101"}, dir.Path(), Scratch(),
                                     {"VELK_MACHINE=", "XDG_RUNTIME_DIR=" + Runtime()});
  EXPECT_EQ(run.exitCode, 1);
  const std::string folder = std::filesystem::path(dir.Path()).filename().string();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // text between the folder name and ".machine.press" is left open.
  EXPECT_EQ(run.err.rfind("velkpress: no jukebox with an emulated receiver runs on this machine (" + Runtime() +
                              "/velk-" + folder + "-",
                          0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find(".machine.press)\n"), std::string::npos) << run.err;
  // Nothing is made when nothing runs there.
  EXPECT_TRUE(std::filesystem::is_empty(Runtime()));
}

TEST_F(VelkPressTest, APrivateMachineOrAMalformedPressIsOneLine) {
  HostRun run = RunHostProgram(VelkPressBinary(), {"000000000101"}, dir.Path(), Scratch(), {"VELK_MACHINE=private"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "velkpress: VELK_MACHINE=private: a private machine has no machine file to look at\n");
  // Four digits fit neither length. The test never makes the machine file named here, yet the
  // message is about the digits.
  run = RunHostProgram(VelkPressBinary(), {"0101"}, dir.Path(), Scratch(),
                       {"VELK_MACHINE=" + Scratch() + "/jukebox.machine"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "velkpress: a press is 12 hexadecimal digits (irman) or 6 (x10), not '0101'\n");
}

// A folder like /tmp (everybody may write, sticky): another user plants the
// press box for all before the jukebox starts. velk refuses it by name and
// leaves it as it is.
TEST_F(VelkPressTest, APressBoxPlantedForAllIsRefused) {
  const std::string shared = Scratch() + "/shared";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteJukebox(dir, "[Start Menu]\r\nDisp1=Quit\r\nData1=Quit\r\n", "[Startup]\r\nStartLine1=Hi\r\n");
  const std::string box = shared + "/jukebox.machine.press";
  ASSERT_EQ(mkfifo(box.c_str(), 0600), 0);
  ASSERT_EQ(chmod(box.c_str(), 0666), 0);
  const HostRun run = RunVelkHeadless(dir.Path(), Scratch(), {}, "", false,
                                      {"VELK_MACHINE=" + shared + "/jukebox.machine", "VELK_COM1=irman"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("VELK_MACHINE: the press box " + box +
                         " is refused: its mode 0666 lets other users in (remove it if it is not yours, or keep "
                         "the machine file in a folder of your own)"),
            std::string::npos)
      << run.err;
  struct stat st {};
  ASSERT_EQ(lstat(box.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The press box velk made is gone when it ends (the unit tests of the box
// show it made while it runs).
TEST_F(VelkPressTest, ThePressBoxGoesWithTheProgramThatMadeIt) {
  const std::string shared = Scratch() + "/shared";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteJukebox(dir, "[Start Menu]\r\nDisp1=Options\r\nData1=[Options]\r\n[Options]\r\nDisp1=Back\r\n"
                    "Data1=[Start Menu]\r\n",
               "[Startup]\r\nStartLine1=Hi\r\n");
  const std::string machine = shared + "/jukebox.machine";
  const HostRun run = RunVelkHeadless(dir.Path(), Scratch(), {}, "\n", false,
                                      {"VELK_MACHINE=" + machine, "VELK_COM1=irman"});
  EXPECT_EQ(run.err.find("press box"), std::string::npos) << run.err;
  EXPECT_NE(run.exitCode, 1) << run.err;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(machine + ".press")));
  // velkpress finds nobody there now.
  const HostRun press = RunHostProgram(VelkPressBinary(), {"000000000101"}, dir.Path(), Scratch(),
                                       {"VELK_MACHINE=" + machine});
  EXPECT_EQ(press.exitCode, 1);
  EXPECT_NE(press.err.find("no jukebox with an emulated receiver runs"), std::string::npos) << press.err;
}

}  // namespace
