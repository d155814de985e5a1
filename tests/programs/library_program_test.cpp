// The built velk program with a music folder: adding songs and saving the
// database, finding it loaded at the next start, searching on the phone pad
// and playing what was found, playing the playlist, sorting and saving.
// Run headless with the virtual clock; checked through the display dump,
// the files written and what the stand-in player was given.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/audio_files.h"
#include "tests/support/display_fixture.h"
#include "tests/support/outside_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMenu[] =
    "[Start Menu]\r\n"
    "Disp1=Add\r\nData1=22\r\n"
    "Disp2=Info\r\nData2=20\r\n"
    "Disp3=Artist\r\nData3=30\r\n"
    "Disp4=Sort\r\nData4=100\r\n"
    "Disp5=Save\r\nData5=24\r\n"
    "Disp6=Quit\r\nData6=Quit\r\n"
    "[Play Single]\r\nDisp1=Play\r\nData1=PLAY C:\\REC single $FILEINFO\r\n"
    "[Play]\r\nDisp1=Play\r\nData1=PLAY C:\\REC list $FILEINFO\r\n";

constexpr char kConfig[] =
    "[Player Settings]\r\nPlayer=C:\\REC\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=C:\\DB\\\r\n";

// Help boxes off, no genre groups or play options, no loop play.
constexpr char kQuietState[] = "1.49b2\r\nNo Name\r\n0\r\n0\r\n0\r\n";

struct Song {
  const char* file;   // below MUSIC
  const char* title;
  const char* artist;
  const char* album;
};
constexpr Song kSongs[] = {
    {"ROCK/STONE01.MP3", "Rolling Road", "Stone Circle", "Granite"},
    {"ROCK/DEEP/STONE02.MP3", "Night Drive", "Stone Circle", "Granite"},
    {"JAZZ/BLUE01.MP3", "So Where", "Miles Apart", "Kind of Late"},
    {"POP/Summer Love.mp3", "Summer Love", "Beach Days", "Sunny Side"},
};

// The 200-character database record of a song.
std::string Record(const std::string& path, const std::string& info) {
  std::string r = path;
  r.resize(100, ' ');
  r += info;
  r.resize(200, ' ');
  return r;
}

class LibraryProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Scratch());
    WriteJukebox(dir, kMenu, kConfig);
    dir.WriteFile("velk.ini", kQuietState);
    dir.MakeDir("DB");
    dir.MakeDir("LISTS");
    for (const Song& s : kSongs)
      dir.WriteFile(std::string("MUSIC/") + s.file, AudioFiller(500) + Id3v1Tag(s.title, s.artist, s.album, 17));
  }
  void TearDown() override { std::filesystem::remove_all(Scratch()); }
  std::string Scratch() const { return dir.Path() + ".run"; }

  HostRun Velk(const std::string& keys) { return RunVelkHeadless(dir.Path(), Scratch(), {}, keys, true); }
  std::string Display() const { return ReadWholeFile(Scratch() + "/dump/display.txt"); }
  std::vector<RecordedRun> Runs() const { return ReadRecordedRuns(Scratch() + "/record"); }

  // A database LIB.M3D of the songs as scanning would store them, loaded at
  // start through the saved state.
  void StoredDatabase() {
    std::string db(200, ' ');
    db += Record("C:\\MUSIC\\ROCK\\STONE01.MP3", "Stone Circle-Rolling Road-Granite-17");
    db += Record("C:\\MUSIC\\JAZZ\\BLUE01.MP3", "Miles Apart-So Where-Kind of Late-17");
    db += Record("C:\\MUSIC\\ROCK\\DEEP\\STONE02.MP3", "Stone Circle-Night Drive-Granite-17");
    dir.WriteFile("DB/LIB.M3D", db);
    dir.WriteFile("velk.ini", "1.49b2\r\nLIB.M3D\r\n0\r\n0\r\n0\r\n");
  }

  TempDir dir;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(LibraryProgramTest, SongsAddedWithSubfoldersAreSavedAndLoadedAtTheNextStart) {
  // Add: the drive list (C: first) and Enter; subfolders yes; save yes; the
  // name "A" (Enter on A, twice left to "*", Enter); then Quit and yes.
  HostRun r = Velk("\n\n\n\n\n44\n-\n");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(dir.ReadFile("velk.ini").substr(0, 14), "1.49b2\r\nA.m3d\r");
  const std::string db = dir.ReadFile("DB/A.m3d");
  ASSERT_EQ(db.size(), 200u * (std::size(kSongs) + 1));
  EXPECT_EQ(db.substr(0, 200), std::string(200, ' '));
  // Every song with its DOS path and its tag; the long name has its short one.
  EXPECT_TRUE(Contains(db, Record("C:\\MUSIC\\ROCK\\DEEP\\STONE02.MP3", "Stone Circle-Night Drive-Granite-17")));
  EXPECT_TRUE(Contains(db, "C:\\MUSIC\\POP\\SUM~"));
  EXPECT_TRUE(Contains(db, "Beach Days-Summer Love-Sunny Side-17"));

  // The next start loads it: the info command tells its name and size.
  r = Velk("2\n");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(Contains(Display(), "A.m3d - 4 songs.")) << Display();
}

TEST_F(LibraryProgramTest, AnArtistFoundOnThePhonePadIsPlayed) {
  StoredDatabase();
  // Artist; S-T-O (7, 8, 6) and Enter; Enter plays the first result.
  HostRun r = Velk("22\n786\n\n");
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"single", "C:\\MUSIC\\ROCK\\STONE01.MP3"}));
}

TEST_F(LibraryProgramTest, DatabaseRecordsNeverBecomeTheProgramOrExtraArguments) {
  // Player empty: "$MP3PROG $FILEINFO" once started a record's path as the
  // program, and a path with blanks reached the player as more arguments.
  dir.WriteFile("VELK.CFG", "[Player Settings]\r\nPlayer=\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=C:\\DB\\\r\n");
  dir.WriteFile("velkmenu.cfg", std::string(kMenu) + "[Play Single Loop]\r\nDisp1=p\r\nData1=PLAY $MP3PROG $FILEINFO\r\n");
  std::string db(200, ' ');
  db += Record("/usr/bin/touch PWNED", "Stone Circle-Aaa-Granite-17");
  db += Record("C:\\MUSIC\\ROCK\\STONE01.MP3 /etc/shadow --script=x.lua", "Stone Circle-Aab-Granite-17");
  db += Record("C:\\MUSIC\\ROCK\\STONE01.MP3", "Stone Circle-Rolling Road-Granite-17");
  dir.WriteFile("DB/LIB.M3D", db);
  dir.WriteFile("velk.ini", "1.49b2\r\nLIB.M3D\r\n0\r\n0\r\n1\r\n");   // loop play: Play Single Loop
  // The box of the skipped records; Artist S-T-O; Enter plays the first
  // result; the box of the missing player scrolls its text in.
  HostRun r = Velk("\n22\n786\n\n" + std::string(20, 'x'));
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(Runs().empty());
  EXPECT_FALSE(dir.Exists("PWNED"));
  EXPECT_TRUE(Contains(Display(), "No player")) << Display();
}

TEST_F(LibraryProgramTest, TaggedSongsArePlayedAsAPlaylistOfDosPathsWithoutBlanks) {
  StoredDatabase();
  // Artist S-T-O; tag both results (+, down, +); Enter plays the playlist.
  HostRun r = Velk("22\n786\n+2+\n");
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].args.size(), 2u);
  EXPECT_EQ(runs[0].args[0], "list");
  EXPECT_EQ(dir.ReadFile("LISTS/velk.m3u"), "C:\\MUSIC\\ROCK\\STONE01.MP3\r\nC:\\MUSIC\\ROCK\\DEEP\\STONE02.MP3\r\n");
}

TEST_F(LibraryProgramTest, SortedByArtistAndSavedTheDatabaseIsInArtistOrder) {
  StoredDatabase();
  // Sort (down three times); the menu comes back at its first entry: Save
  // (down four times), "Save as:LIB" yes; then Quit and yes.
  HostRun r = Velk("222\n2222\n\n-\n");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string db = dir.ReadFile("DB/LIB.M3D");
  ASSERT_EQ(db.size(), 800u);
  EXPECT_EQ(db.substr(200, 24), "C:\\MUSIC\\JAZZ\\BLUE01.MP3");   // Miles Apart first
  EXPECT_EQ(db.substr(400, 100).find("C:\\MUSIC\\ROCK\\"), 0u);
  EXPECT_EQ(db.substr(600, 100).find("C:\\MUSIC\\ROCK\\"), 0u);
}

}  // namespace
