// The song store: appends in pages of 200, reads of path and info, record
// replacement, the 14,800-song limit, and the page buffer that moves a page
// only when another one is wanted.
#include "library/song_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/xms.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/xms.h"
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
