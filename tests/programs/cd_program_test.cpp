// The built velk with CD drives (VELK_CDROM): the CD drive chooser, the
// player started on the chosen disc's tracks through the interpreter, and
// the eject command, in a headless run with the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Play CD\r\nData1=70\r\n"
    "Disp2=CD drive\r\nData2=71\r\n"
    "Disp3=Eject\r\nData3=72\r\n"
    "Disp4=Quit\r\nData4=Quit\r\n";

constexpr char kConfig[] =
    "[Startup]\r\nStartLine1=Hello\r\n"
    "[Player Settings]\r\nPlayer=C:\\REC\r\nMPXPlaylistNormal=/S\r\nPlaylistDir=C:\\LISTS\\\r\n";

class CdProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
    discE.WriteFile("TRACK01.CDW", std::string(2352, '\0'));
    discF.WriteFile("TRACK01.CDW", std::string(2352, '\0'));
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  HostRun Velk(const std::string& cdrom, const std::string& keys) {
    const std::string keysPath = Scratch() + "/keys";
    std::ofstream(keysPath, std::ios::binary) << keys;
    std::filesystem::create_directories(Scratch() + "/path");
    std::vector<std::string> env = {"VELK_CLOCK=virtual", "VELK_TEST_RECORD=" + Scratch() + "/record",
                                    "PATH=" + Scratch() + "/path"};
    if (!cdrom.empty()) env.push_back("VELK_CDROM=" + cdrom);
    return RunHostProgram(VelkBinary(), {}, dir.Path(), Scratch(), env, keysPath);
  }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(Scratch() + "/record"); }

  TempDir dir;
  TempDir discE;
  TempDir discF;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CdProgramTest, TheChosenDrivesTracksArePlayedAndTheTrayEjectedAndClosed) {
  // CD drive: F drive; Play CD; Eject and Enter for the disc; Quit and yes.
  HostRun r = Velk("E=" + discE.Path() + ";F=" + discF.Path(), "2\n2\n" "\n" "22\n\n" "-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u) << r.out << r.err;
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"/S", "F:\\*.cdw"}));
  // The CD drives reach the player through their own setting, not as folders.
  EXPECT_EQ(runs[0].drives, "C=" + dir.Path());
  EXPECT_TRUE(Contains(r.out, "VELK Exited.\n")) << r.out;
}

TEST_F(CdProgramTest, WithoutCdDrivesPlayDoesNothingAndTheChooserHasOnlyExit) {
  // Play CD (nothing); CD drive: its one entry is Exit; Quit and yes.
  HostRun r = Velk("", "\n" "2\n\n" "-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Runs().empty());
}

TEST_F(CdProgramTest, ACdDriveOnADriveLetterOfVelkDrivesStopsWithOneLine) {
  HostRun r = Velk("C=" + discE.Path(), "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Machine settings: VELK_CDROM: drive C is a drive of VELK_DRIVES already; give the CD drive "
                   "another letter\n");
}

}  // namespace
