// A second Add in the same run: folders unchanged since the last walk, whose
// files are all songs already, are passed over without a look at their
// files; a changed folder, a store cleared, cut, sorted or changed between
// the Adds, and a folder changed too lately to judge by its time, are read
// again. The counts before "Add subfolders?" stay those of the files.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "library/scan.h"
#include "library/song_store.h"
#include "library/sort.h"
#include "library/xms.h"
#include "platform/dos/dos.h"
#include "platform/host/host_sys.h"
#include "tests/support/audio_files.h"
#include "tests/support/front_end_start.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kArtists = 3;
constexpr int kAlbums = 3;
constexpr int kSongsPerAlbum = 20;
constexpr int kTreeSongs = kArtists * kAlbums * kSongsPerAlbum;

int64_t gClockNs = 0;
int64_t SteppedClock() { return gClockNs; }

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class ScanAgainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.Settings().drives = "C=" + pc.Folder() + ";D=" + d.Path();
    StartFrontEnd(pc, "", FrontEndConfig({}, {}));
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
    for (int a = 1; a <= kArtists; ++a)
      for (int b = 1; b <= kAlbums; ++b)
        for (int s = 1; s <= kSongsPerAlbum; ++s) Song(a, b, s);
    ClockPastTheHost();
  }
  void TearDown() override { DosSetCacheClock(nullptr); }

  // The folders' caches judge by a clock a second past the host's: the tree
  // just made looks settled, as a library on a disk does.
  void ClockPastTheHost() {
    gClockNs = int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count()) +
               1'000'000'000;
    DosSetCacheClock(SteppedClock);
  }

  static std::string Album(int a, int b) { return "Artist" + std::to_string(a) + "/Album" + std::to_string(b); }
  void Song(int a, int b, int s) {
    const std::string title = "Song" + std::to_string(s);
    d.WriteFile(Album(a, b) + "/" + title + ".mp3",
                AudioFiller(400) + Id3v1Tag(title, "Artist" + std::to_string(a), "Album" + std::to_string(b), 17));
  }

  // Adds D:\ and its subfolders as the add-songs command does; the songs
  // added and the system calls the Add made.
  uint16_t Add(uint64_t* calls = nullptr) {
    const uint64_t before = SysCallsMade();
    SongStoreReloadLastPage();
    const uint16_t added = ScanAddFolder("D:\\", true);
    SongStoreFlushPage();
    if (calls != nullptr) *calls = SysCallsMade() - before;
    return added;
  }
  std::multiset<std::string> Paths() {
    std::multiset<std::string> out;
    for (uint16_t n = 1; n <= TotalSongs; ++n) out.insert(TrimRight(SongStoreGetPath(n)));
    return out;
  }

  SimPc pc;
  TempDir d;
};

TEST_F(ScanAgainTest, UnchangedTreeIsPassedOverWithoutALookAtItsFiles) {
  uint64_t first = 0, second = 0;
  ASSERT_EQ(Add(&first), kTreeSongs);
  const std::multiset<std::string> paths = Paths();
  EXPECT_EQ(Add(&second), 0);
  EXPECT_EQ(Paths(), paths);
  // A tag read is an open, a read and a close, a look at a file one call:
  // fewer calls than files means no file was looked at.
  EXPECT_LT(second, uint64_t(kTreeSongs)) << "the first Add made " << first;
  // And a third Add no more than the second.
  uint64_t third = 0;
  EXPECT_EQ(Add(&third), 0);
  EXPECT_LE(third, second + 4);
}

TEST_F(ScanAgainTest, FolderChangedBetweenAddsIsReadAgain) {
  ASSERT_EQ(Add(), kTreeSongs);
  Song(2, 3, kSongsPerAlbum + 1);
  uint64_t calls = 0;
  EXPECT_EQ(Add(&calls), 1);
  EXPECT_EQ(TotalSongs, kTreeSongs + 1);
  EXPECT_EQ(TrimRight(SongStoreGetPath(TotalSongs)), "D:\\ARTIST2\\ALBUM3\\SONG21.MP3");
  EXPECT_NE(SongStoreGetInfo(TotalSongs).find("Song21"), std::string::npos);
  // The other folders were passed over: the one changed folder's files are
  // all the looks there were.
  EXPECT_LT(calls, uint64_t(kTreeSongs));
}

TEST_F(ScanAgainTest, FileRemovedAndAnotherAddedIsSeen) {
  ASSERT_EQ(Add(), kTreeSongs);
  // The same count of files in the folder, another name among them.
  d.Remove(Album(1, 1) + "/Song5.mp3");
  Song(1, 1, 99);
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(TrimRight(SongStoreGetPath(TotalSongs)), "D:\\ARTIST1\\ALBUM1\\SONG99.MP3");
}

TEST_F(ScanAgainTest, StoreClearedBetweenAddsGetsEverySongAgain) {
  ASSERT_EQ(Add(), kTreeSongs);
  const std::multiset<std::string> paths = Paths();
  SongStoreClear();
  EXPECT_EQ(Add(), kTreeSongs);
  EXPECT_EQ(Paths(), paths);
}

TEST_F(ScanAgainTest, SongsCountedAwayBetweenAddsComeBack) {
  ASSERT_EQ(Add(), kTreeSongs);
  const std::multiset<std::string> paths = Paths();
  // The last five songs given up, as a shortened store leaves them.
  TotalSongs = uint16_t(TotalSongs - 5);
  EXPECT_EQ(Add(), 5);
  EXPECT_EQ(Paths(), paths);
}

TEST_F(ScanAgainTest, SortBetweenAddsNeitherAddsAgainNorHidesAChange) {
  ASSERT_EQ(Add(), kTreeSongs);
  const std::multiset<std::string> paths = Paths();
  SongStoreSort(kSortTitle);
  uint64_t calls = 0;
  EXPECT_EQ(Add(&calls), 0);
  EXPECT_EQ(Paths(), paths);
  EXPECT_LT(calls, uint64_t(kTreeSongs));
  // A song of one folder replaced by another path in the store, then a
  // sort: that folder no longer holds all its files and is read again.
  SongStoreSetRecord(7, SongRecordMake("D:\\ELSEWHERE.MP3", "X"));
  SongStoreSort(kSortPath);
  EXPECT_EQ(Add(), 1);
  std::multiset<std::string> now = Paths();
  ASSERT_EQ(now.count("D:\\ELSEWHERE.MP3"), 1u);
  now.erase("D:\\ELSEWHERE.MP3");
  EXPECT_EQ(now, paths);
}

TEST_F(ScanAgainTest, FolderChangedTooLatelyToJudgeIsReadAgain) {
  // The caches' clock no later than the tree's making: every folder changed
  // within the step of the host's file times, so its times tell nothing yet.
  gClockNs -= 2'000'000'000;
  ASSERT_EQ(Add(), kTreeSongs);
  // Past the moment the first Add's facts of each entry are trusted for:
  // a folder read again looks at each of its entries again.
  gClockNs += 260'000'000;
  uint64_t calls = 0;
  EXPECT_EQ(Add(&calls), 0);
  EXPECT_GE(calls, uint64_t(kTreeSongs));
}

TEST_F(ScanAgainTest, CountsStayThoseOfTheFiles) {
  EXPECT_EQ(ScanCountSongs("D:\\", true), kTreeSongs);
  ASSERT_EQ(Add(), kTreeSongs);
  EXPECT_EQ(ScanCountSongs("D:\\", true), kTreeSongs);
  EXPECT_EQ(ScanCountSongs("D:\\ARTIST2\\ALBUM2\\", false), kSongsPerAlbum);
  Song(2, 2, 50);
  Song(2, 2, 51);
  EXPECT_EQ(ScanCountSongs("D:\\", true), kTreeSongs + 2);
  EXPECT_EQ(ScanCountSongs("D:\\ARTIST2\\ALBUM2\\", false), kSongsPerAlbum + 2);
  EXPECT_EQ(ScanCountSongs("D:\\ARTIST2\\", false), 0);
  EXPECT_EQ(Add(), 2);
}

}  // namespace
