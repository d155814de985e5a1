// The CD-ROM extension: the installation check, the drive count and list,
// device requests with their status words, the emulated trays seen through
// DOS, the VELK_CDROM setting, and the track files of a table of contents.
#include "platform/dos/cdrom.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "platform/dos/dos.h"
#include "platform/host/host_cdio.h"
#include "platform/machine/drive_table.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "tests/support/sim_pc.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives the CD-ROM extension as a DOS program would, through INT 2F registers and request blocks
// in conventional memory, and checks the answers and what DOS file searches then see. The fixture
// makes two folders into drives E and F, an audio disc and a data disc, and must fill in the
// setting before the PC starts. Call passes the registers; Ioctl builds a request, sends it
// through Call and reads the status back from memory. The later tests need no fixture: they check
// a PC without CD drives, the setting's error lines, the track files made from a table of
// contents, and the folder that holds them.
class CdromTest : public ::testing::Test {
 protected:
  void SetUp() override {
    discE.WriteFile("TRACK01.CDW", std::string(2 * kCdAudioSectorBytes, '\0'));
    discE.WriteFile("TRACK02.CDW", std::string(kCdAudioSectorBytes, '\0'));
    discF.WriteFile("README.TXT", "data disc");
    pc.Settings().cdrom = "E=" + discE.Path() + ";F=" + discF.Path();
    pc.Start();
  }

  // Each call starts from fresh registers, so nothing is carried over from the one before; the
  // copy returned holds what the handler left.
  static CdromRegs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t es = 0) {
    CdromRegs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.es = es;
    CdromInt2F(r);
    return r;
  }

  // An IOCTL output request with its control byte, sent to `drive`; the
  // status word the driver set.
  uint16_t Ioctl(uint8_t drive, uint8_t control) {
    // The driver is handed only segment and offset, so both the request and its control byte must
    // lie in conventional memory.
    const FarPtr req = ConvAlloc(sizeof(CdIoctlRequest));
    const FarPtr block = ConvAlloc(1);
    CdIoctlRequest r{};
    r.Header.Command = kCdCommandIoctlOutput;
    r.TransferOffset = block.off;
    r.TransferSegment = block.seg;
    // The driver works on this copy, not on r, so the status has to be fetched from memory
    // afterwards.
    std::memcpy(MemAt(req, sizeof r), &r, sizeof r);
    *MemAt(block, 1) = control;
    Call(0x1510, req.off, drive, req.seg);
    uint16_t status = 0;
    // The status word follows the length, unit and command bytes of the header, at offset 3.
    std::memcpy(&status, MemAt(req, sizeof r) + 3, 2);
    return status;
  }

  bool SeesTrack(const char* pattern) {
    DosSearchRec rec;
    return DosFindFirst(pattern, 0, rec);
  }

  TempDir discE;
  TempDir discF;
  SimPc pc;
};

// Function 1100h is also the network redirector's installation check; the word on the stack tells
// the two apart. A caller with another word must get its registers and stack back unchanged.
TEST_F(CdromTest, InstallationCheckAnswersOnlyDadaOnTheStack) {
  CdromRegs r;
  r.ax = 0x1100;
  r.stackWord = 0xDADA;
  CdromInt2F(r);
  EXPECT_EQ(r.ax & 0xFF, 0xFF);
  EXPECT_EQ(r.stackWord, 0xADAD);
  CdromRegs other;
  other.ax = 0x1100;
  other.stackWord = 0x1234;
  CdromInt2F(other);
  EXPECT_EQ(other.ax, 0x1100);
  EXPECT_EQ(other.stackWord, 0x1234);
}

TEST_F(CdromTest, CountFirstLetterAndDriveList) {
  CdromRegs r = Call(0x1500);
  EXPECT_EQ(r.bx, 2);
  // Drives count from 0 for A, so E is 4 and F is 5.
  EXPECT_EQ(r.cx, 4);   // E
  const FarPtr list = ConvAlloc(26);
  // The filler shows where the driver stops writing: with two drives, byte 2 must still be 0xEE.
  std::memset(MemAt(list, 26), 0xEE, 26);
  Call(0x150D, list.off, 0, list.seg);
  const uint8_t* b = MemAt(list, 26);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], 0xEE);   // one byte a drive, nothing more
  // This function returns the version with its major number in BH.
  EXPECT_EQ(Call(0x150C).bx >> 8, 2);
}

TEST_F(CdromTest, EjectEmptiesTheDriveUntilTheTrayCloses) {
  EXPECT_TRUE(SeesTrack("E:\\*.cdw"));
  EXPECT_EQ(Ioctl(4, kCdControlEject), kCdStatusDone);
  EXPECT_TRUE(CdromTrayOpen(4));
  EXPECT_FALSE(SeesTrack("E:\\*.cdw"));
  EXPECT_TRUE(DosDriveMapped(4));   // the letter stays, without a disc
  EXPECT_TRUE(SeesTrack("F:\\README.TXT"));   // the other drive is not touched
  EXPECT_EQ(Ioctl(4, kCdControlCloseTray), kCdStatusDone);
  EXPECT_FALSE(CdromTrayOpen(4));
  // The search pattern is upper case here and lower case above, and both find the files. The size
  // is 2 * 2352 = 4704 bytes, as before the eject.
  DosSearchRec rec;
  ASSERT_TRUE(DosFindFirst("E:\\*.CDW", 0, rec));
  EXPECT_EQ(rec.name, "TRACK01.CDW");
  EXPECT_EQ(rec.size, 2 * kCdAudioSectorBytes);
  ASSERT_TRUE(DosFindNext(rec));
  EXPECT_EQ(rec.name, "TRACK02.CDW");
}

TEST_F(CdromTest, RequestsAreSeenAsTheirHeadersWithStatusWords) {
  // Stop audio: a plain header.
  const FarPtr req = ConvAlloc(sizeof(CdRequestHeader));
  CdRequestHeader h{};
  h.Command = kCdCommandStopAudio;
  std::memcpy(MemAt(req, sizeof h), &h, sizeof h);
  CdromRegs r = Call(0x1510, req.off, 5, req.seg);
  EXPECT_FALSE(r.carry);
  uint16_t status = 0;
  std::memcpy(&status, MemAt(req, sizeof h) + 3, 2);
  EXPECT_EQ(status, kCdStatusDone);
  // An unknown IOCTL control code and an unknown command.
  EXPECT_EQ(Ioctl(5, 0x02), kCdStatusError | kCdStatusDone | kCdErrorUnknownCommand);
  // h still has its first, zero status, since the driver wrote only to the copy in memory. Copying
  // it again wipes the old status word, so the one read next belongs to this command.
  h.Command = 0x80;
  std::memcpy(MemAt(req, sizeof h), &h, sizeof h);
  Call(0x1510, req.off, 5, req.seg);
  std::memcpy(&status, MemAt(req, sizeof h) + 3, 2);
  // The done bit is set along with the error bit: a refused request is finished too, and a caller
  // waiting for done does not hang.
  EXPECT_EQ(status, kCdStatusError | kCdStatusDone | kCdErrorUnknownCommand);

  // The log holds the three requests in the order sent, refused ones included. Its control field
  // is -1 for a request without a control byte.
  const auto& seen = CdromRequestsSeen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].drive, 5);
  EXPECT_EQ(seen[0].length, sizeof(CdRequestHeader));
  EXPECT_EQ(seen[0].bytes[2], kCdCommandStopAudio);
  EXPECT_EQ(seen[0].control, -1);
  EXPECT_EQ(seen[1].length, sizeof(CdIoctlRequest));
  EXPECT_EQ(seen[1].bytes[2], kCdCommandIoctlOutput);
  EXPECT_EQ(seen[1].control, 0x02);
  EXPECT_FALSE(CdromTrayOpen(5));
}

TEST_F(CdromTest, ARequestToADriveThatIsNoCdDriveSetsCarry) {
  const FarPtr req = ConvAlloc(sizeof(CdRequestHeader));
  // 2 is C, 6 is the letter just after the last CD drive, and 300 is beyond any letter. The
  // refusal comes through carry and AX, with DOS error 15 for an invalid drive, and the request is
  // not logged.
  for (uint16_t drive : {uint16_t(2), uint16_t(6), uint16_t(300)}) {
    CdromRegs r = Call(0x1510, req.off, drive, req.seg);
    EXPECT_TRUE(r.carry) << drive;
    EXPECT_EQ(r.ax, 0x000F) << drive;
  }
  EXPECT_TRUE(CdromRequestsSeen().empty());
}

TEST_F(CdromTest, ChildProgramsGetTheCdDrivesFromTheirOwnSetting) {
  EXPECT_TRUE(CdromIsDrive(4));
  EXPECT_FALSE(CdromIsDrive(2));
}

TEST(CdromAbsentTest, WithoutCdDrivesThereIsNoExtension) {
  SimPc pc;
  pc.Start();
  CdromRegs r;
  r.ax = 0x1500;
  // A marker in CX shows that the call leaves it alone; BX of 0 is what tells a program that there
  // are no CD drives.
  r.cx = 0x1234;
  CdromInt2F(r);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 0x1234);
  CdromRegs check;
  check.ax = 0x1100;
  check.stackWord = 0xDADA;
  CdromInt2F(check);
  EXPECT_EQ(check.ax, 0x1100);
  EXPECT_EQ(check.stackWord, 0xDADA);
  EXPECT_FALSE(CdromIsDrive(4));
}

TEST(CdromSettingTest, BadTablesAreOneLineNamingTheSetting) {
  TempDir disc;
  // The same plain file serves twice: as a path that is no folder, and below as a dev: path that
  // exists.
  disc.WriteFile("file", "");
  const std::string d = disc.Path();
  struct Case {
    std::string table, drives;
    char last;
    const char* says;
  };
  // Each row gives the CD table, the VELK_DRIVES table, the last drive letter (0 for none given)
  // and words the error must hold. Letters match in either case, so E and e clash. C is taken even
  // when the drive table is empty, while D is taken only when it is listed.
  const Case cases[] = {
      {"E", "", 0, "LETTER=FOLDER"},
      {"E=", "", 0, "LETTER=FOLDER"},
      {"5=" + d, "", 0, "LETTER=FOLDER"},
      {"E=dev:", "", 0, "LETTER=FOLDER"},
      {"E=" + d + ";e=" + d, "", 0, "names drive E twice"},
      {"A=" + d, "", 0, "drive A cannot be a CD drive"},
      {"C=" + d, "", 0, "drive C is a drive of VELK_DRIVES"},
      {"D=" + d, "C=" + d + ";D=" + d, 0, "drive D is a drive of VELK_DRIVES"},
      {"G=" + d, "", 'F', "VELK_LASTDRIVE must be G or later"},
      {"E=" + d + "/none", "", 0, "is not a folder"},
      {"E=" + d + "/file", "", 0, "is not a folder"},
      {"E=dev:" + d + "/sr9", "", 0, "is not there"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CdromCheckSetting(c.table, c.drives, c.last, error)) << c.table;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.table << ": " << error;
    // rfind with position 0 tests the start of the line: an error must begin with a setting's
    // name.
    EXPECT_EQ(error.rfind("VELK_", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  std::string error;
  // F is allowed when the last drive is F, so the limit itself is included.
  EXPECT_TRUE(CdromCheckSetting("E=" + d + ";f=dev:" + d + "/file", "C=" + d, 'F', error)) << error;
}

TEST(CdTrackFilesTest, AudioTracksBecomeTrackFilesOfRawAudio) {
  // Each entry holds the track number, whether it is audio, its first sector and its sector count.
  // Data track 3 and the empty track 13 give no file. Track 12 keeps its own number in the name
  // rather than its place in the list, and track 1 comes to 100 * 2352 = 235,200 bytes.
  const std::vector<CdTocTrack> toc = {
      {1, true, 0, 100}, {2, true, 100, 16}, {3, false, 116, 5000}, {12, true, 5116, 1}, {13, true, 5117, 0},
  };
  const std::vector<CdTrackFile> files = CdTrackFiles(toc);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "TRACK01.CDW");
  EXPECT_EQ(files[0].bytes, 100u * 2352);
  EXPECT_EQ(files[1].name, "TRACK02.CDW");
  EXPECT_EQ(files[1].firstLsn, 100u);
  EXPECT_EQ(files[2].name, "TRACK12.CDW");
  EXPECT_EQ(files[2].track, 12);
  EXPECT_TRUE(CdTrackFiles({{1, false, 0, 300000}}).empty());   // a data disc shows its own files
}

TEST(CdTrackFolderTest, TheTrackFolderIsThisUsersOwnOrNone) {
  TempDir base;
  setenv("XDG_RUNTIME_DIR", base.Path().c_str(), 1);
  std::string folder;
  ASSERT_TRUE(HostCdTrackFolder('E', folder));
  EXPECT_EQ(folder.rfind(base.Path() + "/velk-cd-", 0), 0u) << folder;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(HostCdTrackFolder('E', folder));   // there already: as good
  // A link or a folder others may write to is not taken.
  TempDir elsewhere;
  std::string linked;
  // The first call makes the folder and tells its path, so that a link can then be put in its
  // place.
  HostCdTrackFolder('F', linked);
  std::filesystem::remove(linked);
  std::filesystem::create_directory_symlink(elsewhere.Path(), linked);
  EXPECT_FALSE(HostCdTrackFolder('F', linked));
  std::string open;
  HostCdTrackFolder('G', open);
  // This folder was made by the same user, yet write access for others is enough to have it
  // refused.
  std::filesystem::permissions(open, std::filesystem::perms::all);
  EXPECT_FALSE(HostCdTrackFolder('G', open));
}

}  // namespace
