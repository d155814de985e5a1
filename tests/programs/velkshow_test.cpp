// The built velkshow on the machine file of a jukebox: it shows what the
// display and the text screen show, in the format of the dumps, and refuses
// a machine file that is not there without making one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\nDisp1=Music\r\nData1=[Music]\r\nDisp2=Quit\r\nData2=Quit\r\n"
    "[Music]\r\nDisp1=Rock\r\nData1=[Start Menu]\r\nDisp2=Jazz\r\nData2=[Start Menu]\r\n";
constexpr char kConfig[] =
    "[Startup]\r\nStartLine1=Hello\r\n"
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\n";

std::string VelkShowBinary() { return BuildDir() + "/frontend/velkshow"; }

class VelkShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }
  TempDir dir;
};

TEST_F(VelkShowTest, ShowsWhatTheDumpsOfTheSameMachineHold) {
  const std::string machine = Scratch() + "/MACHINE.VLK";
  // Into the Music menu; the keys end there and velk leaves its dumps.
  const HostRun velk = RunVelkHeadless(dir.Path(), Scratch(), {}, "\r", false, {"VELK_MACHINE=" + machine});
  ASSERT_EQ(velk.exitCode, 3) << velk.out << velk.err;
  const std::string display = ReadWholeFile(Scratch() + "/dump/display.utf8.txt");
  const std::string screen = ReadWholeFile(Scratch() + "/dump/screen.utf8.txt");
  ASSERT_FALSE(display.empty());
  HostRun show = RunHostProgram(VelkShowBinary(), {machine}, dir.Path(), Scratch(), {});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, display + "\n" + screen);
  // The machine file named by VELK_MACHINE, the bytes as they are.
  show = RunHostProgram(VelkShowBinary(), {"--bytes"}, dir.Path(), Scratch(), {"VELK_MACHINE=" + machine});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, ReadWholeFile(Scratch() + "/dump/display.txt") + "\n" +
                          ReadWholeFile(Scratch() + "/dump/screen.txt"));
}

TEST_F(VelkShowTest, AMissingMachineFileIsNamedAndNotMade) {
  const HostRun show = RunHostProgram(VelkShowBinary(), {}, dir.Path(), Scratch(), {});
  EXPECT_EQ(show.exitCode, 1);
  EXPECT_EQ(show.err, "velkshow: no running jukebox's machine file at MACHINE.VLK\n");
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath("MACHINE.VLK")));
}

}  // namespace
