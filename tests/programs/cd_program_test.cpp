// The built velk with CD drives (VELK_CDROM): the CD drive chooser, the
// player started on the chosen disc's tracks through the interpreter, and
// the eject command, in a headless run with the virtual clock; a BIN/CUE
// disc image as a drive (dev:), read by the built programs through libcdio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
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
    std::filesystem::create_directories(Runtime());
    std::vector<std::string> env = {"VELK_CLOCK=virtual", "VELK_TEST_RECORD=" + Scratch() + "/record",
                                    "PATH=" + Scratch() + "/path", "XDG_RUNTIME_DIR=" + Runtime()};
    if (!cdrom.empty()) env.push_back("VELK_CDROM=" + cdrom);
    return RunHostProgram(VelkBinary(), {}, dir.Path(), Scratch(), env, keysPath);
  }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(Scratch() + "/record"); }
  // The runtime folder of the runs (the CD drives' track files go there).
  std::string Runtime() const { return Scratch() + "/runtime"; }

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

// A two-track disc image: 1 s of 1000 Hz, then 2 s of 500 Hz, as raw CD
// audio sectors in disc.bin with the sheet disc.cue.
class CdImageProgramTest : public CdProgramTest {
 protected:
  void SetUp() override {
    CdProgramTest::SetUp();
    track1_ = Tone(1000, 75);
    track2_ = Tone(500, 150);
    images.WriteFile("disc.bin", track1_ + track2_);
    images.WriteFile("disc.cue",
                     "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                     "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n");
  }
  static std::string Tone(double freq, int sectors) {
    std::string bytes;
    for (int i = 0; i < sectors * 588; ++i) {
      const int16_t v = int16_t(std::lround(8000 * std::sin(2 * M_PI * freq * i / 44100)));
      for (int channel = 0; channel < 2; ++channel) bytes += {char(uint16_t(v) & 0xFF), char(uint16_t(v) >> 8)};
    }
    return bytes;
  }
  HostRun Cmd(const std::string& cdrom, const std::vector<std::string>& args) {
    std::filesystem::create_directories(Runtime());
    return RunHostProgram(VelkCmdBinary(), args, dir.Path(), Scratch(),
                          {"VELK_CLOCK=virtual", "VELK_DRIVES=C=" + dir.Path(), "VELK_CDROM=" + cdrom,
                           "XDG_RUNTIME_DIR=" + Runtime()});
  }
  TempDir images;
  std::string track1_, track2_;
};

TEST_F(CdImageProgramTest, TheImagesTracksAreListedAndReadAsTheImageHoldsThem) {
  const HostRun r = Cmd("F=dev:" + images.HostPath("disc.cue"), {"/C", "DIR", "F:\\"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");   // libcdio's own notes stay off the screen
  EXPECT_TRUE(Contains(r.out, "TRACK01  CDW        176400 ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "TRACK02  CDW        352800 ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "2 file(s)         529200 bytes")) << r.out;
  // The track files the drive shows, in this user's runtime folder: the
  // image's sectors of each track.
  const std::string tracks = Runtime() + "/velk-cd-" + std::to_string(getuid()) + "-F";
  EXPECT_TRUE(ReadWholeFile(tracks + "/TRACK01.CDW") == track1_);
  EXPECT_TRUE(ReadWholeFile(tracks + "/TRACK02.CDW") == track2_);
}

TEST_F(CdImageProgramTest, PlayCdStartsThePlayerOnTheImagesTracksBeforeAndAfterAnEject) {
  // Play CD (the one CD drive is the current one); Eject, and Enter once
  // the disc is in; Play CD again; Quit and yes.
  HostRun r = Velk("F=dev:" + images.HostPath("disc.cue"), "\n" "22\n\n" "\n" "-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u) << r.out << r.err;
  for (const RecordedRun& run : runs) EXPECT_EQ(run.args, (std::vector<std::string>{"/S", "F:\\*.cdw"}));
  // The image has no tray: it stays where it is, whole.
  EXPECT_EQ(ReadWholeFile(images.HostPath("disc.bin")), track1_ + track2_);
  EXPECT_TRUE(Contains(r.out, "VELK Exited.\n")) << r.out;
}

TEST_F(CdImageProgramTest, ABadImageStopsVelkWithOneLineNamingIt) {
  images.WriteFile("gone.cue", "FILE \"gone.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
  const std::string cue = images.HostPath("gone.cue");
  HostRun r = Velk("F=dev:" + cue, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Machine settings: VELK_CDROM: the disc image of drive F, " + cue +
                       ", cannot be read: libcdio says: could not retrieve file info for `" +
                       images.HostPath("gone.bin") + "': No such file or directory\n");
}

}  // namespace
