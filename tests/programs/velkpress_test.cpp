// The built velkpress: which machine it presses on when no machine file is
// named, and what it says when nothing can take the press.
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

}  // namespace
