// The song store: appends in pages of 200, reads of path and info, record
// replacement, the 14,800-song limit, and the page buffer that moves a page
// only when another one is wanted.
#include "library/song_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/xms.h"
#include "platform/bios/console.h"
#include "platform/dos/xms.h"
#include "platform/machine/clock.h"
#include "tests/support/front_end_start.h"

namespace {

std::string PathOf(int n) { return "C:\\MUSIC\\SONG" + std::to_string(n) + ".MP3"; }
std::string InfoOf(int n) { return "ARTIST " + std::to_string(n) + "-TITLE-ALBUM-17"; }

std::string Padded(const std::string& text, size_t width) {
  std::string t = text;
  t.resize(width, ' ');
  return t;
}

class SongStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFrontEnd(pc, "");
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
    ConClear();
  }

  // One run of appends, as scanning and loading make it.
  void AddSongs(int from, int to) {
    SongStoreReloadLastPage();
    for (int n = from; n <= to; ++n) {
      TotalSongs = uint16_t(TotalSongs + 1);
      ASSERT_TRUE(SongStoreAppend(SongRecordMake(PathOf(n), InfoOf(n))));
    }
    SongStoreFlushPage();
  }

  std::string Row(uint8_t row) const {
    std::string text = pc.ScreenRow(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  bool ConsoleEmpty() const {
    for (uint8_t row = 1; row <= kConRows; ++row)
      if (pc.ScreenRow(row).find_first_not_of(' ') != std::string::npos) return false;
    return true;
  }

  SimPc pc;
};

TEST_F(SongStoreTest, AppendsAcrossAPageBoundary) {
  AddSongs(1, 201);
  EXPECT_EQ(TotalSongs, 201);
  EXPECT_EQ(PagesStored, 1);
  EXPECT_EQ(PageFill, 1);
  for (int n : {1, 200, 201}) {
    EXPECT_EQ(SongStoreGetPath(uint16_t(n)), Padded(PathOf(n), 100)) << n;
    EXPECT_EQ(SongStoreGetInfo(uint16_t(n)), Padded(InfoOf(n), 99)) << n;
  }
  EXPECT_TRUE(ConsoleEmpty());
}

TEST_F(SongStoreTest, RunsOfAppendsContinueTheUnfinishedPage) {
  AddSongs(1, 150);
  AddSongs(151, 400);    // ends exactly on a page
  AddSongs(401, 405);
  ASSERT_EQ(TotalSongs, 405);
  EXPECT_EQ(PagesStored, 2);
  EXPECT_EQ(PageFill, 5);
  for (int n = 1; n <= 405; ++n) ASSERT_EQ(SongStoreGetPath(uint16_t(n)), Padded(PathOf(n), 100)) << n;
}

TEST_F(SongStoreTest, InfoIsCharacters101To199Only) {
  const std::string record = std::string(100, 'P') + std::string(99, 'i') + "Z";
  TotalSongs = 1;
  SongStoreReloadLastPage();
  SongStoreAppend(record);
  SongStoreFlushPage();
  EXPECT_EQ(SongStoreGetInfo(1), std::string(99, 'i'));
  EXPECT_EQ(SongStoreGetPath(1), std::string(100, 'P'));
}

TEST_F(SongStoreTest, SongsOutsideTheDatabaseAreEmpty) {
  AddSongs(1, 3);
  for (uint16_t n : {uint16_t(0), uint16_t(4), uint16_t(65535)}) {
    EXPECT_EQ(SongStoreGetInfo(n), "") << n;
    EXPECT_EQ(SongStoreGetPath(n), "") << n;
  }
  SongStoreSetRecord(4, SongRecordMake("X", "Y"));
  SongStoreSetRecord(0, SongRecordMake("X", "Y"));
  EXPECT_EQ(TotalSongs, 3);
  EXPECT_EQ(SongStoreGetPath(1), Padded(PathOf(1), 100));
}

TEST_F(SongStoreTest, SetRecordReplacesOneSongInExtendedMemory) {
  AddSongs(1, 250);
  SongStoreSetRecord(230, SongRecordMake("C:\\NEW.MP3", "NEW-ONE--0"));
  EXPECT_EQ(SongStoreGetPath(230), Padded("C:\\NEW.MP3", 100));
  EXPECT_EQ(SongStoreGetInfo(229), Padded(InfoOf(229), 99));
  // Written through: extended memory has the record as well (page 2, slot 30).
  const uint8_t* slot = XmsDriverMemory(SongStoreHandle, kSongPageBytes + 29 * kSongSlotBytes, kSongSlotBytes);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot[0], 200);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot + 1), 200), SongRecordMake("C:\\NEW.MP3", "NEW-ONE--0"));
  // A later run of appends keeps it.
  AddSongs(251, 260);
  EXPECT_EQ(SongStoreGetPath(230), Padded("C:\\NEW.MP3", 100));
}

TEST_F(SongStoreTest, ClearForgetsTheSongs) {
  AddSongs(1, 300);
  SongStoreClear();
  EXPECT_EQ(TotalSongs, 0);
  EXPECT_EQ(PagesStored, 0);
  EXPECT_EQ(PageFill, 0);
  EXPECT_EQ(SongStoreGetPath(1), "");
  AddSongs(1001, 1002);
  EXPECT_EQ(SongStoreGetPath(1), Padded(PathOf(1001), 100));
  EXPECT_EQ(SongStoreGetPath(2), Padded(PathOf(1002), 100));
}

TEST_F(SongStoreTest, AFullStoreRefusesFurtherSongs) {
  AddSongs(1, kSongStoreCapacity - 1);
  SongStoreReloadLastPage();
  TotalSongs = uint16_t(TotalSongs + 1);
  EXPECT_TRUE(SongStoreAppend(SongRecordMake(PathOf(14800), InfoOf(14800))));
  EXPECT_TRUE(SongStoreFull());
  TotalSongs = uint16_t(TotalSongs + 1);
  EXPECT_FALSE(SongStoreAppend(SongRecordMake(PathOf(14801), InfoOf(14801))));
  EXPECT_EQ(TotalSongs, kSongStoreCapacity);   // the refused song is not counted
  SongStoreFlushPage();
  EXPECT_TRUE(ConsoleEmpty());                 // no page 75 was tried
  EXPECT_EQ(PagesStored, kSongStorePages);
  EXPECT_EQ(SongStoreGetPath(14800), Padded(PathOf(14800), 100));
  EXPECT_EQ(SongStoreGetPath(1), Padded(PathOf(1), 100));
  EXPECT_EQ(SongStoreGetPath(14801), "");

  pc.Keys("\n");
  SongStoreFullMessage();
  EXPECT_NE(pc.DisplayLine(2).find("[OK]"), std::string::npos);
}

TEST_F(SongStoreTest, ReadsMoveAPageOnlyWhenAnotherIsWanted) {
  AddSongs(1, 450);
  const uint32_t before = XmsDriverMoves();
  for (uint16_t n = 1; n <= 450; ++n) {
    SongStoreGetPath(n);
    SongStoreGetInfo(n);
  }
  EXPECT_EQ(XmsDriverMoves() - before, 3u);   // pages 1, 2, 3
  // A replacement writes its page once and leaves it in the buffer.
  SongStoreSetRecord(449, SongRecordMake("C:\\X.MP3", "X"));
  EXPECT_EQ(XmsDriverMoves() - before, 4u);
  SongStoreGetInfo(448);
  EXPECT_EQ(XmsDriverMoves() - before, 4u);
}

TEST_F(SongStoreTest, AppendingMovesOnePagePer200Songs) {
  const uint32_t before = XmsDriverMoves();
  AddSongs(1, 1000);
  // The reload, five full pages and the flush of the empty sixth.
  EXPECT_EQ(XmsDriverMoves() - before, 7u);
}

TEST_F(SongStoreTest, AFailedPageReadIsOneLineAndAnEmptyResult) {
  AddSongs(1, 201);
  SongStoreRelease();   // the handle is no longer valid
  EXPECT_EQ(SongStoreGetInfo(201), "");
  EXPECT_EQ(Row(1), "Error on XMSGetDataFrom, getsonginfo, handle=1 totalsongs=201");
  EXPECT_EQ(SongStoreGetPath(1), "");
  EXPECT_EQ(Row(2), "Error on XMSGetDataFrom, getsongpath, handle=0");
  const uint64_t t = ClockNowUs();
  SongStoreSetRecord(1, SongRecordMake("A", "B"));
  EXPECT_EQ(Row(3), "Error on XMSGetDataFrom, getsongpath, handle=0");
  EXPECT_GE(ClockNowUs() - t, 2000000u);   // the pause of two seconds
}

}  // namespace

namespace {

// The songs whose line (path without blanks) is `line`, as a pass over
// every song finds them.
std::vector<uint16_t> FoundByPass(const std::string& line) {
  std::vector<uint16_t> songs;
  for (uint16_t n = 1; n <= TotalSongs; ++n) {
    std::string path = SongStoreGetPath(n), packed;
    for (char c : path)
      if (c != ' ') packed += c;
    if (packed == line) songs.push_back(n);
  }
  return songs;
}

std::vector<uint16_t> Found(const std::string& line, uint16_t room = 300) {
  uint16_t songs[300];
  return std::vector<uint16_t>(songs, songs + SongStoreFindPath(line, songs, room));
}

class SongStorePathIndexTest : public SongStoreTest {
 protected:
  void Append(const std::string& path) {
    SongStoreReloadLastPage();
    TotalSongs = uint16_t(TotalSongs + 1);
    ASSERT_TRUE(SongStoreAppend(SongRecordMake(path, "A-B-C-1")));
    SongStoreFlushPage();
  }
};

}  // namespace

TEST_F(SongStorePathIndexTest, FindsTheSongsOfALineInSongOrderAsAPassDoes) {
  // Duplicates on several pages, paths with blanks inside, and case and
  // 8.3 twins that must stay apart.
  const std::vector<std::string> paths = {"C:\\A\\X.MP3", "C:\\A\\x.MP3", "C:\\A B\\X.MP3", "C:\\AB\\X.MP3",
                                          "C:\\A\\X.MP", "C:\\A\\X.MP3"};
  SongStoreReloadLastPage();
  for (int n = 0; n < 450; ++n) {
    TotalSongs = uint16_t(TotalSongs + 1);
    ASSERT_TRUE(SongStoreAppend(SongRecordMake(n % 7 == 0 ? paths[size_t(n / 7) % paths.size()] : PathOf(n), "I")));
  }
  SongStoreFlushPage();
  for (const std::string line : {"C:\\A\\X.MP3", "C:\\A\\x.MP3", "C:\\AB\\X.MP3", "C:\\A\\X.MP", "C:\\MUSIC\\SONG8.MP3",
                                 "C:\\MUSIC\\SONG449.MP3", "C:\\MISSING.MP3", "c:\\a\\x.mp3"}) {
    EXPECT_EQ(Found(line), FoundByPass(line)) << line;
  }
  EXPECT_GT(Found("C:\\AB\\X.MP3").size(), 10u);   // "C:\A B\X.MP3" packs to it too
  // The room given is kept: the first songs in song order.
  const std::vector<uint16_t> all = FoundByPass("C:\\A\\X.MP3");
  EXPECT_EQ(Found("C:\\A\\X.MP3", 3), std::vector<uint16_t>(all.begin(), all.begin() + 3));
  EXPECT_TRUE(Found("").empty());
}

TEST_F(SongStorePathIndexTest, FollowsAppendsReplacementsClearsAndSorts) {
  AddSongs(1, 250);
  EXPECT_EQ(Found(PathOf(240)), std::vector<uint16_t>{240});
  // Songs appended after the index was made are found too.
  Append("C:\\NEW.MP3");
  EXPECT_EQ(Found("C:\\NEW.MP3"), std::vector<uint16_t>{251});
  // A replaced song is found by its new path only.
  SongStoreSetRecord(240, SongRecordMake("C:\\OTHER.MP3", "I"));
  EXPECT_TRUE(Found(PathOf(240)).empty());
  EXPECT_EQ(Found("C:\\OTHER.MP3"), std::vector<uint16_t>{240});
  // Songs counted away and others appended in their place.
  TotalSongs = 100;
  PagesStored = 0;
  PageFill = 100;
  Append("C:\\LATE.MP3");
  EXPECT_TRUE(Found(PathOf(200)).empty());
  EXPECT_TRUE(Found("C:\\NEW.MP3").empty());
  EXPECT_EQ(Found("C:\\LATE.MP3"), std::vector<uint16_t>{101});
  EXPECT_EQ(Found(PathOf(100)), std::vector<uint16_t>{100});
  // Records put in another order by a write of whole pages.
  std::vector<uint8_t> images;
  ASSERT_TRUE(SongStoreReadPages(images, true));
  std::swap_ranges(images.begin() + 1, images.begin() + 201, images.begin() + 1 + kSongSlotBytes);
  SongStoreWritePages(images.data(), 1);
  EXPECT_EQ(Found(PathOf(1)), std::vector<uint16_t>{2});
  EXPECT_EQ(Found(PathOf(2)), std::vector<uint16_t>{1});
  SongStoreClear();
  EXPECT_TRUE(Found(PathOf(1)).empty());
  Append(PathOf(7));
  EXPECT_EQ(Found(PathOf(7)), std::vector<uint16_t>{1});
}

namespace {

TEST_F(SongStorePathIndexTest, HasPathLooksUpInsideARunOfAppendsWithoutReadingAPage) {
  AddSongs(1, 250);
  SongStoreReloadLastPage();
  ASSERT_TRUE(SongStoreIndexPaths());
  const uint32_t before = XmsDriverMoves();
  EXPECT_TRUE(SongStoreHasPath(PathOf(1)));
  EXPECT_TRUE(SongStoreHasPath(PathOf(250)));
  EXPECT_TRUE(SongStoreHasPath(Padded(PathOf(7), 100)));   // a record's blank-padded path
  EXPECT_FALSE(SongStoreHasPath(PathOf(251)));
  EXPECT_FALSE(SongStoreHasPath("c:\\music\\song1.mp3"));   // compared as stored, case kept
  EXPECT_FALSE(SongStoreHasPath(""));
  // Songs appended in the run are found at once, from their own records.
  for (int n = 251; n <= 420; ++n) {
    EXPECT_FALSE(SongStoreHasPath(PathOf(n))) << n;
    TotalSongs = uint16_t(TotalSongs + 1);
    ASSERT_TRUE(SongStoreAppend(SongRecordMake(PathOf(n), InfoOf(n))));
    EXPECT_TRUE(SongStoreHasPath(PathOf(n))) << n;
  }
  // Page 2 full and written out; nothing read for the look-ups.
  EXPECT_EQ(XmsDriverMoves() - before, 1u);
  SongStoreFlushPage();
  for (int n : {1, 250, 251, 400, 401, 420}) EXPECT_EQ(SongStoreGetPath(uint16_t(n)), Padded(PathOf(n), 100)) << n;
  EXPECT_EQ(Found(PathOf(420)), std::vector<uint16_t>{420});
  EXPECT_EQ(Found(PathOf(3)), std::vector<uint16_t>{3});
}

TEST_F(SongStorePathIndexTest, IndexingInsideARunKeepsThePageUnderConstruction) {
  AddSongs(1, 450);
  SongStoreDropPathIndex();
  SongStoreReloadLastPage();
  for (int n = 451; n <= 460; ++n) {
    TotalSongs = uint16_t(TotalSongs + 1);
    ASSERT_TRUE(SongStoreAppend(SongRecordMake(PathOf(n), InfoOf(n))));
  }
  EXPECT_FALSE(SongStoreHasPath(PathOf(1)));   // no index yet
  ASSERT_TRUE(SongStoreIndexPaths());          // reads pages 1 and 2, page 3 goes out and comes back
  for (int n : {1, 200, 201, 455, 460}) EXPECT_TRUE(SongStoreHasPath(PathOf(n))) << n;
  for (int n = 461; n <= 470; ++n) {
    TotalSongs = uint16_t(TotalSongs + 1);
    ASSERT_TRUE(SongStoreAppend(SongRecordMake(PathOf(n), InfoOf(n))));
  }
  SongStoreFlushPage();
  ASSERT_EQ(TotalSongs, 470);
  for (uint16_t n = 1; n <= 470; ++n) {
    EXPECT_EQ(SongStoreGetPath(n), Padded(PathOf(n), 100)) << n;
    EXPECT_EQ(SongStoreGetInfo(n), Padded(InfoOf(n), 99)) << n;
  }
  // An index up to date is not read again.
  const uint32_t before = XmsDriverMoves();
  ASSERT_TRUE(SongStoreIndexPaths());
  EXPECT_EQ(XmsDriverMoves() - before, 0u);
}

TEST_F(SongStorePathIndexTest, LoadedSlotsAndSongsCountedAwayAreSeenAfterTheNextIndexing) {
  AddSongs(1, 10);
  ASSERT_TRUE(SongStoreIndexPaths());
  // Five songs loaded straight into the slots, as a database load does.
  SongStoreReloadLastPage();
  uint32_t room = 0;
  uint8_t* slots = SongStoreFreeSlots(room);
  ASSERT_NE(slots, nullptr);
  ASSERT_GE(room, 5u);
  for (int k = 0; k < 5; ++k) {
    const std::string record = SongRecordMake(PathOf(11 + k), InfoOf(11 + k));
    slots[k * kSongSlotBytes] = uint8_t(kSongRecordLength);
    std::copy(record.begin(), record.end(), slots + k * kSongSlotBytes + 1);
  }
  TotalSongs = uint16_t(TotalSongs + 5);
  SongStoreFillSlots(5);
  SongStoreFlushPage();
  EXPECT_FALSE(SongStoreHasPath(PathOf(12)));   // the load leaves them to the next indexing
  ASSERT_TRUE(SongStoreIndexPaths());
  EXPECT_TRUE(SongStoreHasPath(PathOf(12)));
  EXPECT_TRUE(SongStoreHasPath(PathOf(1)));
  // Songs counted away are not seen, even before the index is made again.
  TotalSongs = 8;
  PageFill = 8;
  EXPECT_FALSE(SongStoreHasPath(PathOf(9)));
  EXPECT_TRUE(SongStoreHasPath(PathOf(8)));
  ASSERT_TRUE(SongStoreIndexPaths());
  EXPECT_FALSE(SongStoreHasPath(PathOf(12)));
  EXPECT_TRUE(SongStoreHasPath(PathOf(8)));
}

}  // namespace
