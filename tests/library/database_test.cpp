// Database files: the record layout written, loading whole records after the
// songs in memory, whole-file replacement, and the four database commands.
#include "library/database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/dos/dos.h"
#include "platform/host/host_sys.h"
#include "tests/support/front_end_start.h"
#include "ui/widgets.h"

namespace {

std::string PathOf(const std::string& db, int n) { return "C:\\" + db + "\\S" + std::to_string(n) + ".MP3"; }
std::string InfoOf(const std::string& db, int n) { return db + " ARTIST-SONG " + std::to_string(n) + "-ALBUM-1"; }

// A database file as the writer lays it out: record 0, then the songs.
std::string DbBytes(const std::string& db, int songs) {
  std::string bytes(200, ' ');
  for (int n = 1; n <= songs; ++n) bytes += SongRecordMake(PathOf(db, n), InfoOf(db, n));
  return bytes;
}

std::string Padded(const std::string& text, size_t width) {
  std::string t = text;
  t.resize(width, ' ');
  return t;
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(5); }

  void Start(int searchBarCount, const std::string& dir = "C:\\DB\\") {
    StartFrontEnd(pc, "",
                  "[Player Settings]\r\nPlayer=C:\\PLAYER.EXE\r\nPlaylistDir=C:\\LISTS\\\r\nDatabaseDir=" + dir +
                      "\r\n"
                  "[FrontEnd Settings]\r\nSearchBarCount=" +
                      std::to_string(searchBarCount) + "\r\n");
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
    DosMkDir("C:\\DB");
  }

  void AddSongs(const std::string& db, int count) {
    SongStoreReloadLastPage();
    for (int n = 1; n <= count; ++n) {
      TotalSongs = uint16_t(TotalSongs + 1);
      SongStoreAppend(SongRecordMake(PathOf(db, n), InfoOf(db, n)));
    }
    SongStoreFlushPage();
  }

  void WriteDb(const std::string& name, const std::string& bytes) { pc.WriteFile("DB/" + name, bytes); }

  // A file's bytes as DOS reads them; "<missing>" when it is not there.
  std::string ReadDos(const std::string& path) {
    DosHandle h = DosOpen(path, kOpenRead);
    if (h == kNoFile) return "<missing>";
    std::string bytes(size_t(DosFileSize(h)), '\0');
    DosRead(h, bytes.data(), uint32_t(bytes.size()));
    DosClose(h);
    return bytes;
  }

  SimPc pc;
};

TEST_F(DatabaseTest, WriteLaysOutRecordZeroThenEverySong) {
  // Character 200 of a stored record is not part of the song: a blank is written.
  TotalSongs = 1;
  SongStoreReloadLastPage();
  SongStoreAppend(std::string(100, 'p') + std::string(100, 'i'));
  SongStoreFlushPage();
  AddSongs("ROCK", 250);
  ASSERT_TRUE(DbWriteFile("ROCK.m3d"));

  const std::string file = ReadDos("C:\\DB\\ROCK.m3d");
  ASSERT_EQ(file.size(), 200u * 252);
  EXPECT_EQ(file.substr(0, 200), std::string(200, ' '));
  EXPECT_EQ(file.substr(200, 200), std::string(100, 'p') + std::string(99, 'i') + " ");
  for (int n : {1, 200, 250})
    EXPECT_EQ(file.substr(200u * (n + 1), 200), SongRecordMake(PathOf("ROCK", n), InfoOf("ROCK", n))) << n;
  EXPECT_FALSE(DosFileExists("C:\\DB\\" + DosTempName()));
}

TEST_F(DatabaseTest, TheNumberOfSongsIsWholeRecordsLessRecordZero) {
  struct Case {
    size_t length;
    int songs;
  } cases[] = {{0, 0}, {199, 0}, {200, 0}, {399, 0}, {400, 1}, {600, 2}, {650, 2}, {799, 2}};
  for (const Case& c : cases) {
    std::string bytes = DbBytes("T", 3) + "tail";
    bytes.resize(c.length);
    WriteDb("T.m3d", bytes);
    SongStoreClear();
    EXPECT_EQ(DbCountRecords("T.m3d"), c.songs) << c.length;
    DbLoadFile("T.m3d");
    ASSERT_EQ(TotalSongs, c.songs) << c.length;
    for (int n = 1; n <= c.songs; ++n) {
      EXPECT_EQ(SongStoreGetPath(uint16_t(n)), Padded(PathOf("T", n), 100)) << c.length;
      EXPECT_EQ(SongStoreGetInfo(uint16_t(n)), Padded(InfoOf("T", n), 99)) << c.length;
    }
  }
}

TEST_F(DatabaseTest, LoadingTwoDatabasesAddsTheSecondAfterTheFirst) {
  WriteDb("A.m3d", DbBytes("A", 10));
  WriteDb("B.m3d", DbBytes("B", 5));
  DbLoadFile("A.m3d");
  DbLoadFile("B.m3d");
  EXPECT_EQ(TotalSongs, 15);
  EXPECT_EQ(FrontEndState.DatabaseName, "B.m3d");
  EXPECT_EQ(SongStoreGetPath(10), Padded(PathOf("A", 10), 100));
  EXPECT_EQ(SongStoreGetPath(11), Padded(PathOf("B", 1), 100));
  EXPECT_EQ(pc.DisplayLine(2), CentreText("15 songs."));

  pc.Keys("\n");   // yes to "Save as:B"
  DbSaveCommand();
  const std::string file = ReadDos("C:\\DB\\B.m3d");
  ASSERT_EQ(file.size(), 200u * 16);
  EXPECT_EQ(file.substr(200u * 10, 200), SongRecordMake(PathOf("A", 10), InfoOf("A", 10)));
  EXPECT_EQ(file.substr(200u * 15, 200), SongRecordMake(PathOf("B", 5), InfoOf("B", 5)));
}

TEST_F(DatabaseTest, LoadingThousandsOfSongsKeepsEveryOne) {
  WriteDb("BIG.m3d", DbBytes("BIG", 3333));
  AddSongs("OLD", 7);
  DbLoadFile("BIG.m3d");
  ASSERT_EQ(TotalSongs, 3340);
  EXPECT_EQ(SongStoreGetPath(7), Padded(PathOf("OLD", 7), 100));
  for (int n = 1; n <= 3333; ++n)
    ASSERT_EQ(SongStoreGetPath(uint16_t(7 + n)), Padded(PathOf("BIG", n), 100)) << n;
}

TEST_F(DatabaseTest, AMissingFileChangesOnlyTheName) {
  AddSongs("OLD", 3);
  pc.Keys("\n");
  DbLoadFile("NONE.m3d");
  EXPECT_EQ(FrontEndState.DatabaseName, "NONE.m3d");
  EXPECT_EQ(TotalSongs, 3);
  EXPECT_EQ(SongStoreGetPath(3), Padded(PathOf("OLD", 3), 100));
}

TEST_F(DatabaseTest, LoadingWritesADotEveryTwiceSearchBarCountSongs) {
  WriteDb("D.m3d", DbBytes("D", 25));
  LcdGotoXY(3, 1);
  DbLoadFile("D.m3d");
  EXPECT_EQ(pc.DisplayLine(3), Padded("..", 20));   // after songs 10 and 20
  EXPECT_EQ(pc.DisplayLine(2), CentreText("25 songs."));
}

TEST_F(DatabaseTest, NoDotsWithoutASearchBar) {
  Start(0);
  WriteDb("D.m3d", DbBytes("D", 25));
  LcdGotoXY(3, 1);
  DbLoadFile("D.m3d");
  EXPECT_EQ(pc.DisplayLine(3), Padded("", 20));
}

TEST_F(DatabaseTest, LoadingStopsAtAFullStore) {
  Start(0);
  WriteDb("HUGE.m3d", DbBytes("H", kSongStoreCapacity + 1));
  AddSongs("OLD", 2);
  pc.Keys("\n");   // the box that says the store is full
  DbLoadFile("HUGE.m3d");
  EXPECT_EQ(TotalSongs, kSongStoreCapacity);
  EXPECT_EQ(SongStoreGetPath(kSongStoreCapacity), Padded(PathOf("H", kSongStoreCapacity - 2), 100));
  EXPECT_EQ(pc.DisplayLine(2), CentreText("14800 songs."));
  EXPECT_EQ(pc.ScreenRow(1).find("Error"), std::string::npos);
}

// The keys that let a message box scroll `shift` characters past the display's
// left edge and then close it: line 1 then shows its text from character
// `shift` on.
std::string BoxShowing(size_t shift) { return std::string(20 + shift, 'x') + "\n"; }

TEST_F(DatabaseTest, RecordsWhosePathIsNotAPlainDosPathAreSkippedWithOneMessage) {
  struct Case {
    std::string path;   // characters 1 to 100 of the record, blank-padded
    bool kept;
  } cases[] = {
      {"C:\\MUSIC\\ROCK\\STONE01.MP3", true},
      {"d:\\music\\lower.mp3", true},
      {"C:\\(1)\\A-B_C$~1.MP3", true},
      {"C:\\CAF\x82\\SONG.MP3", true},   // code page 437 letters
      {"C:\\" + std::string(97, 'A'), true},  // the whole field, no padding
      {"/usr/bin/touch x", false},
      {"../../../../usr/bin/touch", false},
      {"C:\\MUSIC\\A.MP3 /etc/shadow --script=x.lua", false},
      {" C:\\MUSIC\\A.MP3", false},
      {"C:\\MUSIC\\..\\..\\A.MP3", false},
      {"C:\\A\tB.MP3", false},
      {"C:\\A\x1b[2J.MP3", false},
      {std::string("C:\\A\0.MP3", 9), false},
      {"C:A.MP3", false},
      {"1:\\A.MP3", false},
      {"C:\\", false},
      {"C:\\\\A.MP3", false},
      {"C:\\A*.MP3", false},
      {"C:\\A;B.MP3", false},
      {"C:\\A|B.MP3", false},
      {"C:\\A.MP3/B", false},
      {"", false},
  };
  std::string bytes(200, ' ');
  std::vector<std::string> kept;
  int skipped = 0;
  for (const Case& c : cases) {
    bytes += Padded(c.path, 100) + Padded("ARTIST-TITLE-ALBUM-1", 100);
    if (c.kept) kept.push_back(Padded(c.path, 100));
    if (!c.kept) ++skipped;
    uint8_t record[200];
    std::memcpy(record, bytes.data() + bytes.size() - 200, 200);
    EXPECT_EQ(DbRecordPathPlain(record), c.kept) << c.path;
  }
  WriteDb("MIX.m3d", bytes);
  AddSongs("OLD", 2);
  pc.Keys(BoxShowing(0));   // one box for all of them
  DbLoadFile("MIX.m3d");
  EXPECT_EQ(pc.DisplayLine(1), Padded(std::to_string(skipped) + " records skipped:", 20));
  ASSERT_EQ(TotalSongs, 2 + kept.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(SongStoreGetPath(uint16_t(3 + i)), kept[i]);
  EXPECT_EQ(pc.DisplayLine(2), CentreText(std::to_string(TotalSongs) + " songs."));
}

// The rule for a record's path, one character at a time.
bool PlainPathByRule(const std::string& field) {
  const std::string signs = "!#$%&'()-@^_`{}~";
  const size_t end = std::min(field.find(' ', 3), field.size());
  if (field.size() != 100 || !std::isalpha(uint8_t(field[0])) || field[1] != ':' || field[2] != '\\' || end == 3)
    return false;
  if (field.find_first_not_of(' ', end) != std::string::npos) return false;
  for (size_t i = 3; i < end; ++i) {
    const uint8_t c = uint8_t(field[i]);
    const bool mark = c == '\\' || c == '.';
    if (!(std::isalnum(c) || c >= 0x80 || mark || signs.find(char(c)) != std::string::npos)) return false;
    if (mark && field[i - 1] == char(c)) return false;
  }
  return true;
}

TEST(DbRecordPathTest, AgreesWithTheRuleForEveryLengthAndPlaceOfAFault) {
  // Paths of every length, each with one character changed at every place,
  // so that each fault meets every position of the check's 16-byte steps.
  const std::vector<char> faults = {'\0', '\t', ' ', '\x1b', '\\', '.', '/', ':', '*', '?', '|', ';',
                                   '<', '>', '"', '[', ']', '\x7f', '\x80', '\xff', 'a', 'Z', '9', '~'};
  for (size_t length = 4; length <= 100; ++length) {
    std::string path = "C:\\";
    for (size_t i = 3; i < length; ++i) path += (i % 9 == 0) ? '\\' : char('A' + i % 26);
    for (size_t at = 0; at < length; at += (length < 40 ? 1 : 3)) {
      for (char f : faults) {
        std::string field = path;
        field[at] = f;
        field.resize(100, ' ');
        std::string record = field + std::string(100, '\x01');   // the info field is never looked at
        ASSERT_EQ(DbRecordPathPlain(reinterpret_cast<const uint8_t*>(record.data())), PlainPathByRule(field))
            << length << " " << at << " " << int(uint8_t(f));
      }
    }
  }
}

TEST(DbRecordPathTest, AgreesWithTheRuleForEveryByteAtTheEdgesOfTheCheckSteps) {
  // Every byte value in the first and last places of the field and on both
  // sides of each 16-character step, in a path that ends early (the byte
  // then lies in the padding) and in one that fills the field.
  const size_t places[] = {3, 4, 18, 19, 20, 34, 35, 50, 51, 66, 67, 82, 83, 84, 98, 99};
  for (const size_t length : {size_t(40), size_t(100)}) {
    std::string path = "C:\\";
    for (size_t i = 3; i < length; ++i) path += (i % 7 == 0) ? '\\' : char('A' + i % 26);
    for (const size_t at : places) {
      for (int b = 0; b < 256; ++b) {
        std::string field = path;
        field.resize(100, ' ');
        field[at] = char(b);
        const std::string record = field + std::string(100, '.');   // an info field of marks
        ASSERT_EQ(DbRecordPathPlain(reinterpret_cast<const uint8_t*>(record.data())), PlainPathByRule(field))
            << length << " " << at << " " << b;
      }
    }
  }
}

TEST(DbRecordPathTest, APathFillingTheFieldMayEndInAMarkThatTheInfoRepeats) {
  // The pair of the field's last character and the info's first is no
  // pair of the path.
  const std::string field = "C:\\" + std::string(96, 'A') + ".";
  ASSERT_EQ(field.size(), 100u);
  const std::string record = field + "." + std::string(99, ' ');
  EXPECT_TRUE(DbRecordPathPlain(reinterpret_cast<const uint8_t*>(record.data())));
  const std::string doubled = "C:\\" + std::string(95, 'A') + ".." + std::string(100, ' ');
  EXPECT_FALSE(DbRecordPathPlain(reinterpret_cast<const uint8_t*>(doubled.data())));
}

TEST_F(DatabaseTest, ALargeFileWithRefusedRecordsKeepsEveryOtherSongInOrder) {
  // 150 songs first, so that the file's pages do not start on a page of the
  // store; 3,500 records, more than the load reads at once, with a refused
  // record every 97 (some at the edges of pages and of reads).
  Start(0);
  AddSongs("OLD", 150);
  std::string bytes(200, ' ');
  std::vector<std::string> kept;
  int skipped = 0;
  for (int n = 1; n <= 3500; ++n) {
    const bool refused = n % 97 == 0 || n == 50 || n == 1600 || n == 1601 || n == 3200 || n == 3500;
    const std::string path = refused ? "C:\\A B" + std::to_string(n) + ".MP3" : PathOf("BIG", n);
    bytes += SongRecordMake(path, InfoOf("BIG", n));
    if (refused) {
      ++skipped;
    } else {
      kept.push_back(Padded(path, 100));
    }
  }
  WriteDb("BIG.m3d", bytes);
  pc.Keys(BoxShowing(0));
  DbLoadFile("BIG.m3d");
  EXPECT_EQ(pc.DisplayLine(1), Padded(std::to_string(skipped) + " records skipped:", 20));
  ASSERT_EQ(TotalSongs, 150 + kept.size());
  EXPECT_EQ(SongStoreGetPath(150), Padded(PathOf("OLD", 150), 100));
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(SongStoreGetPath(uint16_t(151 + i)), kept[i]) << i;
  // Appending after the load goes on behind the last song.
  AddSongs("NEW", 1);
  EXPECT_EQ(SongStoreGetPath(TotalSongs), Padded(PathOf("NEW", 1), 100));
  EXPECT_EQ(SongStoreGetPath(uint16_t(TotalSongs - 1)), kept.back());
}

TEST_F(DatabaseTest, AnOverflowingFileSaysHowManySongsWereLeftOutAndItsSaveAsksFirst) {
  Start(0);
  WriteDb("HUGE.m3d", DbBytes("H", kSongStoreCapacity + 1));
  AddSongs("OLD", 2);
  // "Database full: 14800 songs at most. " is 36 characters.
  pc.Keys(BoxShowing(36));
  DbLoadFile("HUGE.m3d");
  EXPECT_EQ(pc.DisplayLine(1), Padded("3 songs left out.", 20));
  EXPECT_EQ(TotalSongs, kSongStoreCapacity);

  // Yes to "Save as:HUGE"; the keys end at the question that follows.
  pc.Keys("\n");
  EXPECT_EQ(ExitCodeOf([] { DbSaveCommand(); }), 3);
  EXPECT_EQ(pc.DisplayLine(1), CentreText("Lose 3 songs?"));
  const std::string whole = ReadDos("C:\\DB\\HUGE.m3d");
  ASSERT_EQ(whole.size(), 200u * (kSongStoreCapacity + 2));

  // Yes, then no: the name entry follows; "A" entered is saved as A.m3d and
  // HUGE.m3d keeps every song.
  pc.Keys("\nx\n\n" "44\n");
  DbSaveCommand();
  EXPECT_EQ(FrontEndState.DatabaseName, "A.m3d");
  EXPECT_EQ(ReadDos("C:\\DB\\HUGE.m3d"), whole);
  EXPECT_EQ(ReadDos("C:\\DB\\A.m3d").size(), 200u * (kSongStoreCapacity + 1));

  // Typing the overflowing name asks too; no leaves it as it was.
  FrontEndState.DatabaseName = "HUGE.m3d";
  std::string keys = "x\n";                          // no to "Save as:HUGE"
  keys += std::string(7, '6') + "\n";                // H
  keys += std::string(13, '6') + "\n";               // U
  keys += std::string(14, '4') + "\n";               // G
  keys += std::string(2, '4') + "\n";                // E
  keys += std::string(6, '4') + "\n";                // the end mark
  keys += "x\n";                                     // no to "Lose 3 songs?"
  pc.Keys(keys);
  DbSaveCommand();
  EXPECT_EQ(ReadDos("C:\\DB\\HUGE.m3d"), whole);
  EXPECT_EQ(FrontEndState.DatabaseName, "HUGE.m3d");

  // Confirmed, the save replaces the file; a later save no longer asks.
  pc.Keys("\n\n");
  DbSaveCommand();
  EXPECT_EQ(ReadDos("C:\\DB\\HUGE.m3d").size(), 200u * (kSongStoreCapacity + 1));
  pc.Keys("\n");
  EXPECT_EQ(ExitCodeOf([] { DbSaveCommand(); }), -1);
}

TEST_F(DatabaseTest, AnEmptyDatabaseIsNeverWritten) {
  pc.Keys("\n");
  EXPECT_FALSE(DbWriteFile("E.m3d"));
  EXPECT_EQ(pc.DisplayLine(1), CentreText("No songs!"));
  EXPECT_FALSE(DosFileExists("C:\\DB\\E.m3d"));
}

TEST_F(DatabaseTest, AFileThatCannotBeCreatedLeavesTheOldOne) {
  const std::string old = DbBytes("OLD", 4);
  WriteDb("KEEP.m3d", old);
  ASSERT_TRUE(DosMkDir("C:\\DB\\" + DosTempName()));   // the temporary file cannot be made
  AddSongs("NEW", 9);
  pc.Keys("\n");
  EXPECT_FALSE(DbWriteFile("KEEP.m3d"));
  EXPECT_EQ(ReadDos("C:\\DB\\KEEP.m3d"), old);
}

TEST_F(DatabaseTest, AMissingDatabaseFolderIsAMessageNotAFile) {
  Start(5, "C:\\NODB\\");
  AddSongs("NEW", 2);
  pc.Keys("\n");
  EXPECT_FALSE(DbWriteFile("X.m3d"));
  EXPECT_NE(pc.DisplayLine(2).find("[OK]"), std::string::npos);
  EXPECT_FALSE(pc.FileExists("NODB"));
}

TEST_F(DatabaseTest, AFileThatCannotBeReplacedStaysAsItWas) {
  const std::string old = DbBytes("OLD", 4);
  WriteDb("KEEP.m3d", old);
  ASSERT_EQ(chmod(pc.HostPath("DB/KEEP.m3d").c_str(), 0444), 0);   // read-only
  AddSongs("NEW", 9);
  pc.Keys("\n");
  EXPECT_FALSE(DbWriteFile("KEEP.m3d"));
  EXPECT_EQ(ReadDos("C:\\DB\\KEEP.m3d"), old);
  EXPECT_FALSE(DosFileExists("C:\\DB\\" + DosTempName()));
}

TEST_F(DatabaseTest, SaveAsOffersTheNameBeforeItsDot) {
  AddSongs("R", 2);
  FrontEndState.DatabaseName = "ROCK.m3d";
  // One key turns the prompt to "no"; the keys end while it is still shown.
  pc.Keys("x");
  EXPECT_EQ(ExitCodeOf([] { DbSaveCommand(); }), 3);
  EXPECT_EQ(pc.DisplayLine(1), Padded("Save as:ROCK", 20));
  pc.Keys("\n");
  DbSaveCommand();
  EXPECT_EQ(pc.DisplayLine(1), Padded("Saving.", 20));
  EXPECT_EQ(ReadDos("C:\\DB\\ROCK.m3d").size(), 600u);
}

TEST_F(DatabaseTest, ANameWithoutADotShowsSaveAsAlone) {
  AddSongs("R", 1);
  FrontEndState.DatabaseName = "PLAIN";
  pc.Keys("x");
  EXPECT_EQ(ExitCodeOf([] { DbSaveCommand(); }), 3);
  EXPECT_EQ(pc.DisplayLine(1), Padded("Save as:", 20));
}

TEST_F(DatabaseTest, ATypedNameIsCutToEightCharacters) {
  AddSongs("R", 3);
  // "No" to "Save as:", then ABCDEFGHIJK in the entry and "*" to end it.
  std::string keys = "x\n\n";
  for (int k = 1; k < 11; ++k) keys += "6\n";
  keys += std::string(12, '4') + "\n";
  FrontEndState.DatabaseName = "ROCK.m3d";
  pc.Keys(keys);
  DbSaveCommand();
  EXPECT_EQ(FrontEndState.DatabaseName, "ABCDEFGH.m3d");
  EXPECT_EQ(ReadDos("C:\\DB\\ABCDEFGH.m3d").size(), 800u);
  EXPECT_EQ(ReadDos("C:\\DB\\ROCK.m3d"), "<missing>");
}

TEST_F(DatabaseTest, ClearForgetsSongsAndName) {
  AddSongs("C", 5);
  FrontEndState.DatabaseName = "C.m3d";
  pc.Keys("x\n");   // no
  DbClearCommand();
  EXPECT_EQ(TotalSongs, 5);
  pc.Keys("\n\n");  // yes, then OK
  DbClearCommand();
  EXPECT_EQ(TotalSongs, 0);
  EXPECT_EQ(FrontEndState.DatabaseName, "No Name");
  EXPECT_EQ(pc.DisplayLine(1), Padded("Database Clear", 20));
}

TEST_F(DatabaseTest, LoadCommandListsTheFilesAndLoadsTheChosenOne) {
  WriteDb("B(1).m3d", DbBytes("B", 3));   // "(" is allowed in a DOS name
  pc.Keys("\n\n");   // the help box, then the first entry
  DbLoadCommand();
  EXPECT_EQ(TotalSongs, 3);
  EXPECT_EQ(FrontEndState.DatabaseName, "B(1).m3d");
  EXPECT_EQ(SongStoreGetPath(3), Padded(PathOf("B", 3), 100));
}

TEST_F(DatabaseTest, LoadCommandWithoutFiles) {
  pc.Keys("\n\n");   // the help box, then OK
  DbLoadCommand();
  EXPECT_EQ(pc.DisplayLine(1), Padded("No Databases.", 20));
  EXPECT_EQ(TotalSongs, 0);
}

TEST_F(DatabaseTest, LoadCommandExitLoadsNothing) {
  WriteDb("A.m3d", DbBytes("A", 3));
  pc.Keys("\n-");    // the help box, then the exit key
  DbLoadCommand();
  EXPECT_EQ(TotalSongs, 0);
  EXPECT_EQ(FrontEndState.DatabaseName, "No Name");
}

TEST_F(DatabaseTest, AFailedCloseIsReportedAndTheOldFileStays) {
  const std::string old = DbBytes("OLD", 4);
  WriteDb("KEEP.m3d", old);
  AddSongs("NEW", 9);
  pc.Keys("\n");
  // The close of the new file fails (its last bytes may not have reached the disk).
  SysFailNext(SysCall::kClose, EIO);
  EXPECT_FALSE(DbWriteFile("KEEP.m3d"));
  SysClearFaults();
  EXPECT_EQ(ReadDos("C:\\DB\\KEEP.m3d"), old);
  EXPECT_FALSE(DosFileExists("C:\\DB\\" + DosTempName()));
  EXPECT_NE(pc.DisplayLine(2).find("[OK]"), std::string::npos) << pc.DisplayLine(1) << "|" << pc.DisplayLine(2);
}

}  // namespace
