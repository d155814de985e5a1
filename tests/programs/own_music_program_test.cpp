// The built velk program on a folder of music as a current tool makes it:
// MP3 files that ffmpeg tagged with ID3v2 only, under names that begin with
// signs, accented letters and another script. Every file is added once,
// with its tag, a second Add of the same folder adds nothing, and the
// artist's accented name is found on the phone pad by its base letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Add\r\nData1=22\r\n"
    "Disp2=Info\r\nData2=20\r\n"
    "Disp3=Artist\r\nData3=30\r\n"
    "Disp4=Quit\r\nData4=Quit\r\n"
    "[Play Single]\r\nDisp1=Play\r\nData1=PLAY C:\\REC single $FILEINFO\r\n";

constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=C:\\DB\\\r\n";

// Help boxes off, no genre groups or play options, no loop play.
constexpr char kQuietState[] = "1.49b2\r\nNo Name\r\n0\r\n0\r\n0\r\n";

// Where the songs lie below MUSIC (host names, UTF-8), one first character
// of each kind.
const std::vector<std::string> kNames = {
    "Plain.mp3",      "#1 Hash.mp3",   "'Quote.mp3",        "&Then.mp3",       "@Home.mp3",
    "$Money.mp3",     "~Tilde.mp3",    "\xC3\x84rger.mp3",  "\xC3\xA9t\xC3\xA9.mp3",
    "\xE6\x97\xA5\xE6\x9C\xAC.mp3",   // Japanese
    "#Folder/Inside.mp3", "\xC3\x84pfel/Inside.mp3", "\xD0\x9C\xD0\xB8\xD1\x80/Inside.mp3",   // Cyrillic
};

class OwnMusicProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
    dir.WriteFile("velk.ini", kQuietState);
    dir.MakeDir("DB");
    dir.MakeDir("LISTS");
    // One song as ffmpeg writes it today: an ID3v2.3 tag in UTF-16 for the
    // name with the accent, no ID3v1 tag.
    const std::string made = Scratch() + "/made.mp3";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.3 -c:a libmp3lame -b:a 64k "
        "-id3v2_version 3 -write_id3v1 0 -metadata 'artist=Bj\xC3\xB6rk' -metadata title=Joga "
        "-metadata album=Homogenic -metadata genre=Rock '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::string& name : kNames) {
      const std::filesystem::path to = dir.HostPath("MUSIC/" + name);
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(made, to);
    }
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  HostRun Velk(const std::string& keys) { return RunVelkHeadless(dir.Path(), Scratch(), {}, keys, true); }
  std::string Display() const { return ReadWholeFile(Scratch() + "/dump/display.txt"); }

  // The 200-byte records of the saved database after its header record.
  std::vector<std::string> Records() const {
    const std::string db = dir.ReadFile("DB/A.m3d");
    std::vector<std::string> out;
    for (size_t at = 200; at + 200 <= db.size(); at += 200) out.push_back(db.substr(at, 200));
    return out;
  }

  TempDir dir;
};

TEST_F(OwnMusicProgramTest, EveryFileComesInOnceTaggedAndItsArtistIsFoundByBaseLetters) {
  // Add the C drive with subfolders, save as "A"; Add it again and save
  // again; then Artist 2-5-6 (B, J, O for "Björk") and Enter plays the first.
  const std::string addAndName = "\n\n\n\n\n44\n";
  const std::string addAgain = "\n\n\n\n\n";
  HostRun r = Velk(addAndName + addAgain + "22\n256\n\n");
  ASSERT_EQ(r.exitCode, 3) << r.out << r.err << Display();

  const std::vector<std::string> records = Records();
  EXPECT_EQ(records.size(), kNames.size()) << Display();
  std::vector<std::string> paths;
  for (const std::string& rec : records) {
    std::string path = rec.substr(0, 100);
    path.erase(path.find_last_not_of(' ') + 1);
    paths.push_back(path);
    EXPECT_EQ(path.rfind("C:\\MUSIC\\", 0), 0u) << path;
    // The ID3v2 tag: the artist in code page 437 (o with diaeresis 94h),
    // the Rock genre by its name.
    EXPECT_NE(rec.find("Bj\x94rk-Joga-Homogenic-17"), std::string::npos) << rec;
  }
  std::vector<std::string> unique = paths;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  EXPECT_EQ(unique.size(), paths.size()) << "a song added twice";

  const std::vector<RecordedRun> runs = ReadRecordedRuns(Scratch() + "/record");
  ASSERT_EQ(runs.size(), 1u) << Display();
  ASSERT_EQ(runs[0].args.size(), 2u);
  EXPECT_EQ(runs[0].args[0], "single");
  EXPECT_EQ(runs[0].args[1].rfind("C:\\MUSIC\\", 0), 0u) << runs[0].args[1];
}

}  // namespace
