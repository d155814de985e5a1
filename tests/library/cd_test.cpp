// CD drives in the front end: the drive list from the extension, the
// chooser, the play command through a stand-in interpreter that records what
// it was given, and the eject command's requests as the extension saw them.
#include "library/cd.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/dos/cdrom.h"
#include "platform/dos/dos.h"
#include "tests/support/front_end_start.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_pc.h"
#include "tests/support/temp_dir.h"
#include "ui/widgets.h"

namespace {

using Strings = std::vector<std::string>;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? "" : s.substr(i);
}

class CdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = pc.HostPath("record.txt");
    setenv("VELK_TEST_RECORD", record.c_str(), 1);
    setenv("COMSPEC", RecordArgsBinary().c_str(), 1);
    pc.WriteFile("LISTS/keep", "");
  }

  // The front end with CD drives `table` ("" for none), player PLAY.EXE /S.
  void Start(const std::string& table, const std::string& player = "PLAY.EXE") {
    discE.WriteFile("TRACK01.CDW", std::string(2352, '\0'));
    if (!table.empty()) pc.Settings().cdrom = table;
    StartFrontEnd(pc, "", "[Player Settings]\r\nPlayer=" + player +
                              "\r\nMPXPlaylistNormal=/S\r\nPlaylistDir=C:\\LISTS\\\r\n");
  }
  std::string TwoDrives() const { return "E=" + discE.Path() + ";F=" + discF.Path(); }

  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(record); }

  TempDir discE;
  TempDir discF;
  SimPc pc;
  std::string record;
};

TEST_F(CdTest, InitListsTheDrivesAndTakesTheFirst) {
  Start(TwoDrives());
  CdInit();
  EXPECT_EQ(CdDriveCount, 2);
  EXPECT_EQ(CdFirstLetter, 'E');
  EXPECT_EQ(CdDriveList[0], 4);
  EXPECT_EQ(CdDriveList[1], 5);
  EXPECT_EQ(CdDriveList[2], 0);
  EXPECT_EQ(CdCurrentDrive, 4);
}

TEST_F(CdTest, ChooserShowsEAndFAndTheSecondMakesFTheDrive) {
  Start(TwoDrives());
  CdInit();
  pc.Keys("-");   // the exit key: the list stays shown
  CdChooseCommand();
  EXPECT_EQ(CdCurrentDrive, 4);
  EXPECT_NE(pc.DisplayLine(1).find("E drive"), std::string::npos) << pc.DisplayLine(1);
  EXPECT_NE(pc.DisplayLine(2).find("F drive"), std::string::npos) << pc.DisplayLine(2);
  EXPECT_EQ(Trimmed(pc.DisplayLine(3)), "Exit");

  pc.Keys("2\n");   // down to F drive, Enter
  CdChooseCommand();
  EXPECT_EQ(CdCurrentDrive, 5);
  CdPlayCommand();
  pc.Keys("\n");
  CdEjectCommand();
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "PLAY.EXE", "/S", "F:\\*.cdw"}));
  const auto& seen = CdromRequestsSeen();
  ASSERT_EQ(seen.size(), 3u);
  for (const CdromRequestSeen& s : seen) EXPECT_EQ(s.drive, 5);
}

TEST_F(CdTest, PlayRunsThePlayerOnTheDiscsTracks) {
  Start(TwoDrives());
  CdInit();
  CdPlayCommand();
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (Strings{"/C", "PLAY.EXE", "/S", "E:\\*.cdw"}));
  // The pattern names the disc's tracks.
  DosSearchRec rec;
  ASSERT_TRUE(DosFindFirst("E:\\*.cdw", 0, rec));
  EXPECT_EQ(rec.name, "TRACK01.CDW");
}

TEST_F(CdTest, PlayWithoutAPlayerSaysSoAndRunsNothing) {
  Start(TwoDrives(), "");
  CdInit();
  pc.Keys("\n");
  CdPlayCommand();
  EXPECT_TRUE(Runs().empty());
}

TEST_F(CdTest, EjectSendsStopEjectAndAlwaysEndsWithCloseTray) {
  Start(TwoDrives());
  CdInit();
  // Confirmed at once, with the tray still open.
  pc.Keys("\n");
  CdEjectCommand();
  EXPECT_FALSE(CdromTrayOpen(4));
  EXPECT_EQ(pc.DisplayLine(1), CentreText("Reading..."));
  DosSearchRec rec;
  EXPECT_TRUE(DosFindFirst("E:\\*.cdw", 0, rec));   // the disc is back

  const auto& seen = CdromRequestsSeen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].bytes[2], kCdCommandStopAudio);
  EXPECT_EQ(seen[0].control, -1);
  EXPECT_EQ(seen[1].bytes[2], kCdCommandIoctlOutput);
  EXPECT_EQ(seen[1].control, kCdControlEject);
  EXPECT_EQ(seen[2].bytes[2], kCdCommandIoctlOutput);
  EXPECT_EQ(seen[2].control, kCdControlCloseTray);
  // Only the command and the transfer address are filled in; the address
  // points to the control block (the control byte the driver read there).
  for (const CdromRequestSeen& s : seen) {
    for (int i = 0; i < s.length; ++i) {
      const bool filled = i == 2 || (s.length == sizeof(CdIoctlRequest) && i >= 0x0E && i < 0x12);
      if (!filled) {
        EXPECT_EQ(s.bytes[i], 0) << "byte " << i;
      }
    }
  }
  EXPECT_NE(seen[1].bytes[0x10] | seen[1].bytes[0x11], 0);   // a segment of conventional memory
}

TEST_F(CdTest, EjectShowsItsLinesAndWaitsForEnter) {
  Start(TwoDrives());
  CdInit();
  // Without a key the program ends while the box waits: the tray is open then.
  const int code = ExitCodeOf([] { CdEjectCommand(); });
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(CdromTrayOpen(4));
  EXPECT_EQ(CdromRequestsSeen().size(), 2u);
}

TEST_F(CdTest, WithoutTheExtensionTheChooserOffersOnlyExitAndPlayDoesNothing) {
  Start("");
  CdInit();
  EXPECT_EQ(CdDriveCount, 0);
  EXPECT_EQ(CdCurrentDrive, 0);
  pc.Keys("\n");
  CdChooseCommand();
  EXPECT_EQ(Trimmed(pc.DisplayLine(1)).find("Exit"), 1u) << pc.DisplayLine(1);   // ">Exit"
  EXPECT_EQ(Trimmed(pc.DisplayLine(2)), "");
  EXPECT_EQ(CdCurrentDrive, 0);
  LcdClear();
  LcdWriteLine(1, "unchanged");
  CdPlayCommand();
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(Trimmed(pc.DisplayLine(1)), "unchanged");
}

TEST_F(CdTest, AFailedInstallCheckListsTheDrivesFromTheFirstLetterAndCount) {
  Start("F=" + discE.Path() + ";G=" + discF.Path());
  CdromAnswerInstallCheck(false);
  CdInit();
  EXPECT_EQ(CdDriveCount, 2);
  EXPECT_EQ(CdDriveList[0], 5);
  EXPECT_EQ(CdDriveList[1], 6);
  pc.Keys("-");
  CdChooseCommand();
  EXPECT_NE(pc.DisplayLine(1).find("F drive"), std::string::npos) << pc.DisplayLine(1);
  EXPECT_NE(pc.DisplayLine(2).find("G drive"), std::string::npos) << pc.DisplayLine(2);
}

}  // namespace
