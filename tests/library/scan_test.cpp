// Drive and folder scanning: which names count and are added and in what
// order, the info texts songs get, the drive and folder browser, the
// add-songs command and the drive chooser.
#include "library/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "library/song_store.h"
#include "library/tag_read.h"
#include "library/xms.h"
#include "platform/dos/dos.h"
#include "platform/machine/interrupts.h"
#include "tests/support/audio_files.h"
#include "tests/support/front_end_start.h"
#include "tests/support/temp_dir.h"
#include "ui/keys.h"

namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Host names of every kind of first character, with the 8.3 name each shows
// (a regular expression): the name-order passes take "ARGER" and "PLAIN",
// the last pass the others.
struct FirstCharacter {
  const char* host;
  const char* shown;
};
const FirstCharacter kFirstCharacters[] = {
    {"#x", "#X"},
    {"'x", "'X"},
    {"&x", "&X"},
    {"@x", "@X"},
    {"$x", "\\$X"},
    {"~x", "~X"},
    {"\xc3\x84rger", "ARGER"},                                          // A umlaut: folded
    {"\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c", "~[0-9A-Z]{4}"},    // Japanese: hashed
    {"\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f", "~[0-9A-Z]{4}"},            // Cyrillic: hashed
    {"plain", "PLAIN"},
};
constexpr size_t kFirstCharacterCount = std::size(kFirstCharacters);

// The display's first line at each timer tick, while a test listens.
std::vector<std::string> gLinesSeen;
std::string (*gLineOne)() = nullptr;
void NoteLineOne() {
  if (gLineOne == nullptr) return;
  const std::string line = gLineOne();
  if (gLinesSeen.empty() || gLinesSeen.back() != line) gLinesSeen.push_back(line);
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // The front end up with drive C: = pc.Folder() and drive D: = d.
  void Start(const std::string& startup = {}) {
    pc.Settings().drives = "C=" + pc.Folder() + ";D=" + d.Path();
    StartFrontEnd(pc, "", FrontEndConfig({}, startup));
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
  }

  void Mp3(const std::string& relative, const std::string& artist = "ARTIST", const std::string& title = "TITLE") {
    pc.WriteFile(relative, AudioFiller(500) + Id3v1Tag(title, artist, "ALBUM", 17));
  }
  void Plain(const std::string& relative) { pc.WriteFile(relative, AudioFiller(300)); }

  // Adds as the add-songs command does, in one run of appends.
  void Add(const std::string& folder, bool recurse) {
    SongStoreReloadLastPage();
    ScanAddFolder(folder, recurse);
    SongStoreFlushPage();
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (uint16_t n = 1; n <= TotalSongs; ++n) out.push_back(TrimRight(SongStoreGetPath(n)));
    return out;
  }
  std::string Info(uint16_t n) { return TrimRight(SongStoreGetInfo(n)); }
  // The songs ScanAddFolder added, in one run of appends.
  uint16_t AddCounted(const std::string& folder, bool recurse) {
    SongStoreReloadLastPage();
    const uint16_t added = ScanAddFolder(folder, recurse);
    SongStoreFlushPage();
    return added;
  }
  // The DOS path of a host file of drive C:.
  std::string DosPathOf(const std::string& relative) { return DosPathOfHost(pc.HostPath(relative)); }

  SimPc pc;
  TempDir d;
};

TEST_F(ScanTest, AudioNames) {
  struct Case {
    const char* name;
    bool audio;
  } cases[] = {
      {"SONG.MP3", true}, {"SONG.MP2", true}, {"SONG.APE", true}, {"SONG.WAV", true}, {"SONG.AC3", true},
      {"SONG.MPC", true}, {"SONG.AAC", true}, {"SONG.OGG", true}, {"SONG.FLA", true}, {"SONG.MPG", false},
      {"SONG.M3U", false}, {"MP3", false},     {".MP3", true},      {"SONGMP3", false},  {"SONG.mp3", false},
      {"SONG.M4A", true}, {"SONG.OPU", true}, {"SONG.M4", false},  {"SONG.OP", false},  {"SONG.m4a", false},
  };
  EXPECT_EQ(std::string(AudioExtensions[9]), ".M4A");   // after the nine of old
  EXPECT_EQ(std::string(AudioExtensions[10]), ".OPU");
  for (const Case& c : cases) EXPECT_EQ(ScanIsAudioName(c.name), c.audio) << c.name;
}

TEST_F(ScanTest, CountingAndAddingTakeEveryNameTheOthersAfterTheNameOrder) {
  Mp3("MUSIC/A.MP3");
  Mp3("MUSIC/&B.MP3");
  Plain("MUSIC/1.OGG");
  Plain("MUSIC/COVER.JPG");
  EXPECT_EQ(ScanCountSongs("C:\\MUSIC\\", false), 3);
  Add("C:\\MUSIC\\", false);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\MUSIC\\1.OGG", "C:\\MUSIC\\A.MP3", "C:\\MUSIC\\&B.MP3"}));
}

TEST_F(ScanTest, FilesGoInNameOrderWithZBeforeY) {
  for (const char* name : {"Y1.MP3", "Z1.MP3", "A2.MP3", "A1.MP3", "_X.MP3", "(P).MP3", "-D.MP3", "!E.MP3", "9.MP3"})
    Mp3(std::string("M/") + name);
  Add("C:\\M\\", false);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\M\\(P).MP3", "C:\\M\\_X.MP3", "C:\\M\\-D.MP3", "C:\\M\\!E.MP3",
                                               "C:\\M\\9.MP3", "C:\\M\\A1.MP3", "C:\\M\\A2.MP3", "C:\\M\\Z1.MP3",
                                               "C:\\M\\Y1.MP3"}));
}

TEST_F(ScanTest, SubfoldersOnlyWithRecurse) {
  Mp3("ROOT/B.MP3");
  Mp3("ROOT/Z/S.MP3");
  Mp3("ROOT/Y/S.MP3");
  Mp3("ROOT/A/S.MP3");
  Mp3("ROOT/A/INNER/S.MP3");
  Mp3("ROOT/(X)/S.MP3");
  Mp3("ROOT/&AMP/S.MP3");   // not in the name order: after the others
  Mp3("ROOT/.HIDDEN/S.MP3");
  Mp3("ROOT/A.MP3/S.MP3");  // a folder with an audio name is a folder
  EXPECT_EQ(ScanCountSongs("C:\\ROOT\\", false), 1);
  EXPECT_EQ(ScanCountSongs("C:\\ROOT\\", true), 8);

  Add("C:\\ROOT\\", false);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\ROOT\\B.MP3"}));

  SongStoreClear();
  Add("C:\\ROOT\\", true);
  EXPECT_EQ(Paths(), (std::vector<std::string>{
                         "C:\\ROOT\\B.MP3", "C:\\ROOT\\(X)\\S.MP3", "C:\\ROOT\\A\\S.MP3", "C:\\ROOT\\A\\INNER\\S.MP3",
                         "C:\\ROOT\\A.MP3\\S.MP3", "C:\\ROOT\\Z\\S.MP3", "C:\\ROOT\\Y\\S.MP3", "C:\\ROOT\\&AMP\\S.MP3"}));
  EXPECT_EQ(TotalSongs, ScanCountSongs("C:\\ROOT\\", true));
}

TEST_F(ScanTest, SongsGetTheirTagOrTheUntaggedForm) {
  Mp3("M/A.MP3", "BAND", "SONG");
  Plain("M/B.WAV");
  Plain("M/C.MP3");
  pc.WriteFile("M/D.FLA", TaggedAudioFile(AudioKind::kFlac, {"Bj\xC3\xB6rk", "Army", "Post", "Pop", 0}));
  pc.WriteFile("M/E.OGG", TaggedAudioFile(AudioKind::kOgg, {"X", "Y", "Z", "Rock", 0}));
  pc.WriteFile("M/F.APE", TaggedAudioFile(AudioKind::kApe, {"P", "Q", "R", "Jazz", 0}));
  Add("C:\\M\\", false);
  ASSERT_EQ(TotalSongs, 6);
  EXPECT_EQ(Info(1), "BAND-SONG-ALBUM-17");
  EXPECT_EQ(Info(2), "No ID3 Tag-C:\\M\\B.WAV");
  EXPECT_EQ(Info(3), "No ID3 Tag-C:\\M\\C.MP3");
  EXPECT_EQ(Info(4), "Bj\x94rk-Army-Post-13");
  EXPECT_EQ(Info(5), "X-Y-Z-17");
  EXPECT_EQ(Info(6), "P-Q-R-8");
}

TEST_F(ScanTest, UntaggedFormUsesTheNoWordAndIsCutWithTheRecord) {
  Settings.ChoiceNo = "Nein";
  std::string host, dos = "C:\\";
  for (int k = 0; k < 9; ++k) {
    host += std::string(8, char('A' + k)) + "/";
    dos += std::string(8, char('A' + k)) + "\\";
  }
  Plain(host + "T.WAV");
  Add("C:\\", true);
  ASSERT_EQ(TotalSongs, 1);
  // 13 + 89 characters: the info keeps its first 99.
  EXPECT_EQ(Info(1), ("Nein ID3 Tag-" + dos + "T.WAV").substr(0, 99));
}

TEST_F(ScanTest, HostNamesWithShellCharactersAndLongNames) {
  const char* const names[] = {"01 Some Song.flac", "a;b&c$(x)'q.mp3", "`rm -rf`.mp3", "it's \"quoted\".ogg",
                               "back\\slash.mp3", "star*?.mp3"};
  for (const char* name : names) {
    const std::string n = name;
    if (n.find(".flac") != std::string::npos)
      pc.WriteFile(std::string("W/") + name, TaggedAudioFile(AudioKind::kFlac, {"F", "L", "A", "Rock", 0}));
    else if (n.find(".ogg") != std::string::npos)
      pc.WriteFile(std::string("W/") + name, TaggedAudioFile(AudioKind::kOgg, {"O", "G", "G", "Pop", 0}));
    else
      Mp3(std::string("W/") + name, "SHELL", "NAME");
  }
  EXPECT_EQ(ScanCountSongs("C:\\W\\", false), 6);
  Add("C:\\W\\", false);
  // Every one has an 8.3 name that opens it again and gives its tag.
  int tagged = 0;
  for (uint16_t n = 1; n <= TotalSongs; ++n) {
    const std::string path = TrimRight(SongStoreGetPath(n));
    EXPECT_TRUE(DosFileExists(path)) << path;
    EXPECT_EQ(Info(n), TagRead(path)) << path;
    if (Info(n).find("No ID3") == std::string::npos) ++tagged;
  }
  EXPECT_EQ(tagged, TotalSongs);
  // The short name of "`rm -rf`.mp3" begins with "`", which is not in the
  // name order: it comes in the last pass.
  EXPECT_EQ(TotalSongs, 6);
}

TEST_F(ScanTest, EveryFirstCharacterIsAddedOnceAndCountedAsAdded) {
  std::map<std::string, std::string> dosOf;   // host name to DOS path
  for (const FirstCharacter& k : kFirstCharacters) {
    const std::string host = std::string(k.host) + ".mp3";
    Mp3("M/" + host);
    dosOf[host] = DosPathOf("M/" + host);
    EXPECT_TRUE(std::regex_match(dosOf[host], std::regex("C:\\\\M\\\\" + std::string(k.shown) + "\\.MP3")))
        << k.host << " -> " << dosOf[host];
  }
  const uint16_t counted = ScanCountSongs("C:\\M\\", false);
  EXPECT_EQ(counted, kFirstCharacterCount);
  EXPECT_EQ(AddCounted("C:\\M\\", false), counted);
  EXPECT_EQ(TotalSongs, counted);
  const std::vector<std::string> paths = Paths();
  for (const auto& [host, dos] : dosOf) EXPECT_EQ(std::count(paths.begin(), paths.end(), dos), 1) << host;
  // The name-order passes, then the last pass in the order of the search
  // (host names by bytes): "#", "$", "&", "'", "@", "~x", the Cyrillic and
  // the Japanese name.
  auto dos = [&](const char* host) { return dosOf[std::string(host) + ".mp3"]; };
  EXPECT_EQ(paths, (std::vector<std::string>{dos("\xc3\x84rger"), dos("plain"), dos("#x"), dos("$x"), dos("&x"), dos("'x"),
                                             dos("@x"), dos("~x"), dos(kFirstCharacters[8].host),
                                             dos(kFirstCharacters[7].host)}));
  for (uint16_t n = 1; n <= TotalSongs; ++n) EXPECT_EQ(Info(n), "ARTIST-TITLE-ALBUM-17") << paths[n - 1];
}

TEST_F(ScanTest, FoldersOfEveryFirstCharacterAreGoneIntoAndCountedAsAdded) {
  std::vector<std::string> expected;
  for (const FirstCharacter& k : kFirstCharacters) {
    Mp3("T/" + std::string(k.host) + "/S.MP3");
    Mp3("T/" + std::string(k.host) + "/IN/" + std::string(k.host) + ".ogg");
    expected.push_back(DosPathOf("T/" + std::string(k.host) + "/S.MP3"));
    expected.push_back(DosPathOf("T/" + std::string(k.host) + "/IN/" + std::string(k.host) + ".ogg"));
  }
  const uint16_t counted = ScanCountSongs("C:\\T\\", true);
  EXPECT_EQ(counted, 2 * kFirstCharacterCount);
  EXPECT_EQ(ScanCountSongs("C:\\T\\", false), 0);
  EXPECT_EQ(AddCounted("C:\\T\\", true), counted);
  EXPECT_EQ(TotalSongs, counted);
  std::vector<std::string> paths = Paths();
  std::sort(paths.begin(), paths.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
}

TEST_F(ScanTest, ASecondScanOfAFolderAddsNothing) {
  Mp3("M/A.MP3");
  Mp3("M/#B.MP3");
  Mp3("M/~C.MP3");
  Mp3("M/SUB/D.MP3");
  EXPECT_EQ(AddCounted("C:\\M\\SUB\\", false), 1);
  // The whole tree: only what is not there yet.
  EXPECT_EQ(AddCounted("C:\\M\\", true), 3);
  EXPECT_EQ(AddCounted("C:\\M\\", true), 0);
  EXPECT_EQ(AddCounted("C:\\M\\", false), 0);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\M\\SUB\\D.MP3", "C:\\M\\A.MP3", "C:\\M\\#B.MP3", "C:\\M\\~C.MP3"}));
  // A new file alone comes in.
  Mp3("M/E.MP3");
  EXPECT_EQ(AddCounted("C:\\M\\", true), 1);
  EXPECT_EQ(TotalSongs, 5);
  EXPECT_EQ(TrimRight(SongStoreGetPath(5)), "C:\\M\\E.MP3");
}

TEST_F(ScanTest, SongsAlreadyThereAreFoundOnEveryPageAfterAnIndexWasDropped) {
  // 205 songs on two pages, then the index dropped (as a sort drops it): the
  // scan reads the pages for it inside its run and appends after them.
  SongStoreReloadLastPage();
  for (int n = 1; n <= 205; ++n) {
    TotalSongs = uint16_t(TotalSongs + 1);
    SongStoreAppend(SongRecordMake("C:\\OLD\\S" + std::to_string(n) + ".MP3", "OLD"));
  }
  SongStoreFlushPage();
  Mp3("OLD/S3.MP3");     // song 3 of page 1
  Mp3("OLD/S204.MP3");   // song 204 of page 2, the page the run goes on with
  Mp3("OLD/NEW.MP3");
  SongStoreDropPathIndex();
  EXPECT_EQ(AddCounted("C:\\OLD\\", false), 1);
  ASSERT_EQ(TotalSongs, 206);
  EXPECT_EQ(TrimRight(SongStoreGetPath(206)), "C:\\OLD\\NEW.MP3");
  for (uint16_t n : {1, 200, 201, 205}) EXPECT_EQ(TrimRight(SongStoreGetPath(n)), "C:\\OLD\\S" + std::to_string(n) + ".MP3");
  EXPECT_EQ(Info(205), "OLD");
  SongStoreDropPathIndex();
  EXPECT_EQ(AddCounted("C:\\OLD\\", false), 0);
  EXPECT_EQ(TotalSongs, 206);
}

TEST_F(ScanTest, PathsBeyondTheRecordAreLeftOut) {
  // Nine levels of eight characters: 2 + 9 * 9 = 83 characters of folders.
  std::string host, dos = "C:\\";
  for (int k = 0; k < 9; ++k) {
    host += std::string(8, char('A' + k)) + "/";
    dos += std::string(8, char('A' + k)) + "\\";
  }
  Mp3(host + "SHORT.MP3");                        // 92 characters
  Mp3(host + "LONGNAME.MP3");                     // 95
  Mp3(host + "JJJJJJJJ/KKKKKKKK/S.MP3");          // 106
  EXPECT_EQ(ScanCountSongs("C:\\", true), 2);
  Add("C:\\", true);
  EXPECT_EQ(Paths(), (std::vector<std::string>{dos + "LONGNAME.MP3", dos + "SHORT.MP3"}));
}

TEST_F(ScanTest, AddingStopsWhenTheStoreIsFull) {
  SongStoreReloadLastPage();
  while (TotalSongs < kSongStoreCapacity - 1) {
    TotalSongs = uint16_t(TotalSongs + 1);
    SongStoreAppend(SongRecordMake("C:\\X.MP3", "X"));
  }
  SongStoreFlushPage();
  Mp3("M/A.MP3");
  Mp3("M/B.MP3");
  Mp3("M/C.MP3");
  pc.Keys("\n");   // the message's OK
  Add("C:\\M\\", true);
  EXPECT_EQ(TotalSongs, kSongStoreCapacity);
  EXPECT_EQ(TrimRight(SongStoreGetPath(kSongStoreCapacity)), "C:\\M\\A.MP3");
}

TEST_F(ScanTest, MissingFoldersCountNothing) {
  Mp3("T/A.MP3");
  EXPECT_EQ(ScanCountSongs("C:\\T\\", true), 1);
  EXPECT_EQ(ScanCountSongs("C:\\NONE\\", true), 0);
  EXPECT_EQ(ScanCountSongs("Q:\\", true), 0);
}

// ---- Drives ---------------------------------------------------------------------

TEST_F(ScanTest, DriveCountIsLastDrive) {
  EXPECT_EQ(DosDriveCount(), 5);   // at least E
  EXPECT_EQ(DosGetDrive(), 2);
}

TEST_F(ScanTest, DriveChooseOffersTheDrivesThatCanBeEntered) {
  DosMkDir("C:\\MUSIC");
  ASSERT_TRUE(DosChDir("C:\\MUSIC"));
  pc.Keys("2\n");   // down to D drive, Enter
  EXPECT_EQ(DriveChoose(), "D:\\");
  EXPECT_EQ(DosGetDrive(), 2);
  EXPECT_EQ(DosGetCurDir(0), "MUSIC");
}

TEST_F(ScanTest, DriveChooseExitGivesZero) {
  pc.Keys("-");
  EXPECT_EQ(DriveChoose(), "0");
  Settings.StartupCommand = "3,";
  ScriptStart();
  EXPECT_EQ(DriveChoose(), "0");
  Settings.StartupCommand = "1,";
  ScriptStart();
  EXPECT_EQ(DriveChoose(), "C:\\");
}

TEST_F(ScanTest, DriveChooseListsCDAndExit) {
  pc.Keys("-");
  DriveChoose();
  // The chooser shows the entries centred; entry 1 bracketed.
  EXPECT_NE(pc.DisplayLine(1).find("C drive"), std::string::npos) << pc.DisplayLine(1);
  EXPECT_NE(pc.DisplayLine(2).find("D drive"), std::string::npos) << pc.DisplayLine(2);
  EXPECT_NE(pc.DisplayLine(3).find("Exit"), std::string::npos) << pc.DisplayLine(3);
}

// ---- The browser ------------------------------------------------------------------

class ScanBrowserTest : public ScanTest {
 protected:
  void SetUp() override {
    Mp3("MUSIC/ROCK/A.MP3");
    Mp3("MUSIC/ROCK/B.MP3");
    Mp3("MUSIC/ROCK/LIVE/C.MP3");
    Mp3("MUSIC/JAZZ/D.MP3");
    Mp3("MUSIC/E.MP3");
    Mp3("OTHER/F.MP3");
    pc.WriteFile("README.TXT", "x");
    // D: holds two songs.
    d.WriteFile("X/1.MP3", AudioFiller(200));
    d.WriteFile("2.OGG", AudioFiller(200));
    Start();
  }
  std::string Line(uint8_t n) { return TrimRight(pc.DisplayLine(n)); }
};

TEST_F(ScanBrowserTest, DriveListCountsEveryDrive) {
  pc.Keys("-");
  EXPECT_EQ(ScanChooseFolder(), "");
  EXPECT_EQ(Line(1), ">C drive (6)");
  EXPECT_EQ(Line(2), " D drive (2)");
  EXPECT_EQ(Line(3), " Exit");
  EXPECT_EQ(Line(4), "");
}

TEST_F(ScanBrowserTest, EnterOnADriveChoosesItsRoot) {
  pc.Keys("2\n");
  EXPECT_EQ(ScanChooseFolder(), "D:\\");
  pc.Keys("22\n");   // Exit
  EXPECT_EQ(ScanChooseFolder(), "");
  pc.Keys("2222\n");   // no wrap-around: still Exit
  EXPECT_EQ(ScanChooseFolder(), "");
  pc.Keys("8882\n");   // up at the top stays: then D
  EXPECT_EQ(ScanChooseFolder(), "D:\\");
}

TEST_F(ScanBrowserTest, FolderListShowsBothCounts) {
  pc.Keys("6");   // into C:
  pc.Keys("-");
  EXPECT_EQ(ScanChooseFolder(), "");
  EXPECT_EQ(Line(1), ">MUSIC(1/5)");
  EXPECT_EQ(Line(2), " OTHER(1/1)");
  EXPECT_EQ(Line(3), "");
}

TEST_F(ScanBrowserTest, WalkingDownAndChoosingAFolder) {
  pc.Keys("6");    // C:
  pc.Keys("6");    // MUSIC (it has subfolders)
  pc.Keys("2");    // JAZZ -> ROCK
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "C:\\MUSIC\\ROCK\\");
  // Fewer entries than lines: the window starts at the cursor.
  EXPECT_EQ(Line(1), ">ROCK(2/3)");
  EXPECT_EQ(Line(2), "");
}

TEST_F(ScanBrowserTest, RightOnAFolderWithoutSubfoldersDoesNothing) {
  pc.Keys("66");   // C:, MUSIC
  pc.Keys("6");    // JAZZ has no subfolder: stays
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "C:\\MUSIC\\JAZZ\\");
}

TEST_F(ScanBrowserTest, LeftGoesBackOneLevelOnly) {
  pc.Keys("66");   // C:\MUSIC\ list
  pc.Keys("2");
  pc.Keys("6");    // ROCK has LIVE: C:\MUSIC\ROCK\ list
  pc.Keys("4");    // back to C:\MUSIC\ list
  pc.Keys("4");    // the same again
  pc.Keys("\n");   // the cursor starts at 1: JAZZ
  EXPECT_EQ(ScanChooseFolder(), "C:\\MUSIC\\JAZZ\\");
  pc.Keys("6");    // C:
  pc.Keys("4");    // previous is empty: the drives again
  pc.Keys("2\n");
  EXPECT_EQ(ScanChooseFolder(), "D:\\");
}

TEST_F(ScanBrowserTest, EnterInAFolderListChoosesTheEntry) {
  pc.Keys("26");   // D:\ list: X(1/1)
  pc.Keys("6");    // X has no subfolder: nothing happens
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "D:\\X\\");
}

TEST_F(ScanBrowserTest, FolderListWithoutFoldersChoosesItself) {
  d.Remove("X");
  pc.Keys("26");   // D:\ has no folders: two blank entries
  pc.Keys("2");    // nothing to move to
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "D:\\");
  EXPECT_EQ(pc.DisplayLine(1).substr(0, 9), ">        ");
  EXPECT_EQ(Line(2), "");
}

TEST_F(ScanBrowserTest, FolderWithFilesBeforeItsSubfoldersCanBeEntered) {
  // ALBUM lists its files first; it still has a subfolder to go into.
  Mp3("ALBUM/A.MP3");
  Mp3("ALBUM/CD1/T.MP3");
  pc.Keys("6");    // C:: ALBUM, MUSIC, OTHER
  pc.Keys("6");
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "C:\\ALBUM\\CD1\\");
}

TEST_F(ScanBrowserTest, FolderNamesBeginningWithABracket) {
  Mp3("(LIVE)/A.MP3");
  pc.Keys("6");
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "C:\\(LIVE)\\");
  EXPECT_EQ(Line(1), ">(LIVE)(1/1)");
}

TEST_F(ScanBrowserTest, ScriptDigitChoosesAtOnce) {
  Settings.StartupCommand = "2,";
  ScriptStart();
  EXPECT_EQ(ScanChooseFolder(), "D:\\");
  EXPECT_TRUE(ScriptEmpty());
  // The drive list has three entries: a 9 is no choice and stays.
  Settings.StartupCommand = "9,";
  ScriptStart();
  pc.Keys("\n");
  EXPECT_EQ(ScanChooseFolder(), "C:\\");
  EXPECT_EQ(ScriptPeek(), '9');
  Settings.StartupCommand = "3,";
  ScriptStart();
  EXPECT_EQ(ScanChooseFolder(), "");   // entry 3 is Exit
}

TEST_F(ScanBrowserTest, FoldersOfEveryFirstCharacterAreListedAfterTheNameOrder) {
  for (const FirstCharacter& k : kFirstCharacters) Mp3("ALL/" + std::string(k.host) + "/S.MP3");
  const std::string japanese = DosPathOf("ALL/" + std::string(kFirstCharacters[7].host));
  const std::string cyrillic = DosPathOf("ALL/" + std::string(kFirstCharacters[8].host));
  auto last = [](const std::string& path) { return path.substr(path.rfind('\\') + 1); };
  // Every entry in order: the window shows four, so walk down the list.
  const std::vector<std::string> listed = {"ARGER(1/1)", "PLAIN(1/1)", "#X(1/1)", "$X(1/1)", "&X(1/1)",
                                           "'X(1/1)", "@X(1/1)", "~X(1/1)", last(cyrillic) + "(1/1)",
                                           last(japanese) + "(1/1)"};
  for (size_t k = 0; k < listed.size(); ++k) {
    pc.Keys("6");    // C:: ALL, MUSIC, OTHER
    pc.Keys("6");    // ALL
    pc.Keys(std::string(k, '2'));
    pc.Keys("-");
    ScanChooseFolder();
    bool shown = false;
    for (uint8_t line = 1; line <= 4; ++line) shown = shown || Line(line) == ">" + listed[k];
    EXPECT_TRUE(shown) << listed[k] << " / " << Line(1) << " / " << Line(4);
  }
  pc.Keys("66" + std::string(9, '2') + "\n");
  EXPECT_EQ(ScanChooseFolder(), japanese + "\\");
  // The drive counts every one of them too.
  pc.Keys("-");
  ScanChooseFolder();
  EXPECT_EQ(Line(1), ">C drive (" + std::to_string(6 + kFirstCharacterCount) + ")");
}

TEST_F(ScanBrowserTest, ListWindowHoldsAtTheEnd) {
  for (char c = 'A'; c <= 'F'; ++c) Mp3(std::string("MANY/") + c + "/S.MP3");
  pc.Keys("6");    // C: MANY, MUSIC, OTHER
  pc.Keys("6");    // MANY: A..F
  pc.Keys("22222");
  pc.Keys("-");
  ScanChooseFolder();
  // Six entries on four lines, cursor on the last: entries 3 to 6.
  EXPECT_EQ(Line(1), " C(1/1)");
  EXPECT_EQ(Line(4), ">F(1/1)");
}

// ---- The add-songs command ----------------------------------------------------------

TEST_F(ScanBrowserTest, AddCommandWithAndWithoutSubfolders) {
  FrontEndState.HelpBoxes = false;
  pc.Keys("66");     // C:\MUSIC\ list
  pc.Keys("2\n");    // ROCK
  pc.Keys("\n");     // Add subfolders? yes
  pc.Keys("x\n");    // Save changes? no
  ScanAddCommand();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"C:\\MUSIC\\ROCK\\A.MP3", "C:\\MUSIC\\ROCK\\B.MP3",
                                               "C:\\MUSIC\\ROCK\\LIVE\\C.MP3"}));
  EXPECT_EQ(Line(1), "Save changes?");

  pc.Keys("6\n");    // C:\ list: MUSIC
  pc.Keys("x\n");    // Add subfolders? no
  pc.Keys("x\n");
  ScanAddCommand();
  ASSERT_EQ(TotalSongs, 4);
  EXPECT_EQ(TrimRight(SongStoreGetPath(4)), "C:\\MUSIC\\E.MP3");
}

TEST_F(ScanBrowserTest, AddCommandTellsBothCounts) {
  FrontEndState.HelpBoxes = true;
  Settings.StartupCommand = "1,";   // C drive at once
  ScriptStart();
  pc.Keys("\n");     // first help box
  pc.Keys("\n");     // the counts
  pc.Keys("x\n");    // no subfolders: C:\ has no songs of its own
  pc.Keys("x\n");
  ScanAddCommand();
  EXPECT_EQ(TotalSongs, 0);
}

TEST_F(ScanBrowserTest, AddCommandTellsTheNewSongsOnlyAndTheCountsAgree) {
  FrontEndState.HelpBoxes = false;
  for (const FirstCharacter& k : kFirstCharacters) Mp3("MUSIC/" + std::string(k.host) + ".mp3");
  static SimPc* shown = nullptr;
  shown = &pc;
  gLineOne = [] { return TrimRight(shown->DisplayLine(1)); };
  gLinesSeen.clear();
  SetIntVec(0x1C, NoteLineOne);
  auto seen = [](const std::string& text) {
    for (const std::string& l : gLinesSeen)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  const int songs = int(kFirstCharacterCount) + 5;   // in MUSIC and its subfolders
  pc.Keys("6\n");   // C:\ list: MUSIC
  pc.Keys("\n");    // Add subfolders? yes
  pc.Keys("x\n");   // Save changes? no
  ScanAddCommand();
  EXPECT_EQ(TotalSongs, songs);
  // The count "Add subfolders?" told is the songs added.
  EXPECT_EQ(ScanCountSongs("C:\\MUSIC\\", true), songs);
  EXPECT_TRUE(seen(std::to_string(songs) + " songs added.")) << ::testing::PrintToString(gLinesSeen);
  // The same folder again: nothing new.
  gLinesSeen.clear();
  pc.Keys("6\n");
  pc.Keys("\n");
  pc.Keys("x\n");
  ScanAddCommand();
  SetIntVec(0x1C, nullptr);
  gLineOne = nullptr;
  EXPECT_EQ(TotalSongs, songs);
  EXPECT_TRUE(seen("0 songs added.")) << ::testing::PrintToString(gLinesSeen);
  EXPECT_EQ(Line(1), "Save changes?");
}

TEST_F(ScanBrowserTest, AddCommandLeftAtTheBrowserAddsNothing) {
  pc.Keys("-");
  ScanAddCommand();
  EXPECT_EQ(TotalSongs, 0);
}

}  // namespace
