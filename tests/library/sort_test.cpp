// Sorting the database: the key order of SortKeyLess, the keys of the four
// kinds, and an order that is exactly the one Hoare's quicksort gives when it
// compares and swaps song by song in the store.
#include "library/sort.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "library/song_info.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "platform/dos/xms.h"
#include "tests/support/front_end_start.h"

namespace {

struct Song {
  std::string path;
  std::string info;
};

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFrontEnd(pc, "");
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
  }

  void Load(const std::vector<Song>& songs) {
    SongStoreClear();
    SongStoreReloadLastPage();
    for (const Song& s : songs) {
      TotalSongs = uint16_t(TotalSongs + 1);
      SongStoreAppend(SongRecordMake(s.path, s.info));
    }
    SongStoreFlushPage();
  }

  std::vector<std::string> Field(int k) {
    std::vector<std::string> out;
    for (uint16_t n = 1; n <= TotalSongs; ++n) out.push_back(SongInfoField(SongStoreGetInfo(n), k));
    return out;
  }

  // The stored slots (length byte and 200 characters) of every song.
  std::vector<std::string> Slots() {
    std::vector<std::string> out;
    for (uint16_t n = 1; n <= TotalSongs; ++n) {
      const uint32_t at = uint32_t((n - 1) / 200) * kSongPageBytes + uint32_t((n - 1) % 200) * kSongSlotBytes;
      const uint8_t* p = XmsDriverMemory(SongStoreHandle, at, kSongSlotBytes);
      out.emplace_back(reinterpret_cast<const char*>(p), kSongSlotBytes);
    }
    return out;
  }

  SimPc pc;
};

// The same algorithm made song by song through the store: every key fetched
// from it, every swap two replacements of read-back records.
void StoreSort(uint8_t kind, uint16_t lo, uint16_t hi) {
  const std::string pivot = SongStoreGetField(kind, uint16_t((lo + hi) / 2));
  uint16_t i = lo, j = hi;
  do {
    while (SortKeyLess(SongStoreGetField(kind, i), pivot)) ++i;
    while (SortKeyLess(pivot, SongStoreGetField(kind, j))) --j;
    if (i <= j) {
      const std::string ri = SongRecordMake(SongStoreGetPath(i), SongStoreGetInfo(i));
      const std::string rj = SongRecordMake(SongStoreGetPath(j), SongStoreGetInfo(j));
      SongStoreSetRecord(i, rj);
      SongStoreSetRecord(j, ri);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) StoreSort(kind, lo, j);
  if (i < hi) StoreSort(kind, i, hi);
}

// The same algorithm over a plain copy of the songs (index 0 unused).
std::string CopyKey(uint8_t kind, const Song& s) {
  switch (kind) {
    case 1: return SongInfoField(s.info, 1);
    case 2: return SongInfoField(s.info, 3);
    case 3: return SongInfoField(s.info, 2);
    case 4: return s.path.size() > 3 ? s.path.substr(3, 97) : "";
    default: return "";
  }
}

void CopySort(std::vector<Song>& a, uint8_t kind, int lo, int hi) {
  const std::string pivot = CopyKey(kind, a[size_t((lo + hi) / 2)]);
  int i = lo, j = hi;
  do {
    while (SortKeyLess(CopyKey(kind, a[size_t(i)]), pivot)) ++i;
    while (SortKeyLess(pivot, CopyKey(kind, a[size_t(j)]))) --j;
    if (i <= j) {
      std::swap(a[size_t(i)], a[size_t(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) CopySort(a, kind, lo, j);
  if (i < hi) CopySort(a, kind, i, hi);
}

// Songs whose keys mix every category, with many equal keys.
std::vector<Song> MixedSongs(int count, uint32_t seed) {
  static const char* const kArtists[] = {"beta", "Alpha", "ALPHA", " lead", "", "Zed", "alpha", "B", "Ba"};
  static const char* const kAlbums[] = {"-ONE", "-two", "", "- blank", "-ONE", "-\xC4rger"};
  std::vector<Song> songs;
  for (int n = 1; n <= count; ++n) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 8;
    Song s;
    s.path = std::string(r % 3 == 0 ? "D:\\" : "C:\\") + char('A' + r % 5) + "\\S" + std::to_string(r % 97) + ".MP3";
    if (r % 7 == 0) {
      s.info = "No ID3 Tag-" + s.path;
    } else {
      s.info = std::string(kArtists[r % 9]) + "-T" + std::to_string(r % 4) + kAlbums[(r / 9) % 6] + "-17";
    }
    songs.push_back(s);
  }
  return songs;
}

TEST(SortKeyLessTest, CategoriesComeInTheirOrder) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"ALPHA", "Alpha", true},   // byte order: upper case first
      {"Alpha", "ALPHA", false},
      {"Alpha", "beta", true},
      {"AB", "ABC", true},        // a prefix first
      {"ABC", "AB", false},
      {"same", "same", false},
      {"\xC4", "z", false},       // unsigned bytes: 196 after 122
      {"z", "\xC4", true},
      {"zzz", " lead", true},     // plain before blank-led
      {" lead", "zzz", false},
      {"zzz", "", true},          // plain before empty
      {"", "zzz", false},
      {"zzz", "No ID3 Tag", true},
      {"No ID3 Tag", "zzz", false},
      {" lead", "No ID3 Tag", true},
      {"", "No ID3 Tag", true},
      {"No ID3 Tag", " lead", false},
      {"No ID3 Tag", "", false},
      {"No ID3 Tag", "No ID3 Tag-X", false},   // no order among untagged keys
      {"No ID3 Tag-X", "No ID3 Tag", false},
      {" a", " b", false},        // none among blank-led ones
      {" b", " a", false},
      {"", " a", true},           // an empty key before a blank-led one
      {" a", "", false},
      {"", "", false},
      {"No ID3", "NoID3", false},
      {"NoID3", "No ID3", true},  // only the six characters "No ID3" mark untagged
  };
  for (const Case& c : cases) EXPECT_EQ(SortKeyLess(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
}

TEST_F(SortTest, ArtistsInByteOrderThenUntagged) {
  Load({{"C:\\1.MP3", "beta-T-A-1"},
        {"C:\\2.MP3", "No ID3 Tag-C:\\2.MP3"},
        {"C:\\3.MP3", "Alpha-T-A-1"},
        {"C:\\4.MP3", "ALPHA-T-A-1"}});
  SongStoreSort(kSortArtist);
  EXPECT_EQ(Field(1), (std::vector<std::string>{"ALPHA", "Alpha", "beta", "No ID3 Tag"}));
}

TEST_F(SortTest, SongsWithoutAnAlbumComeBeforeUntaggedOnes) {
  Load({{"C:\\1.MP3", "No ID3 Tag-C:\\1.MP3"},
        {"C:\\2.MP3", "A-T"},
        {"C:\\3.MP3", "B-T-ZOO-1"},
        {"C:\\4.MP3", "C-T-APE-1"}});
  SongStoreSort(kSortAlbum);
  // The untagged song's album key is empty too (its path has no second "-").
  EXPECT_EQ(Field(3), (std::vector<std::string>{"APE", "ZOO", "", ""}));
}

TEST_F(SortTest, PathSortLeavesTheDriveOut) {
  Load({{"C:\\B\\X.MP3", "X"}, {"D:\\A\\Y.MP3", "Y"}, {"E:\\A\\X.MP3", "Z"}});
  SongStoreSort(kSortPath);
  EXPECT_EQ(SongStoreGetPath(1).substr(0, 10), "E:\\A\\X.MP3");
  EXPECT_EQ(SongStoreGetPath(2).substr(0, 10), "D:\\A\\Y.MP3");
  EXPECT_EQ(SongStoreGetPath(3).substr(0, 10), "C:\\B\\X.MP3");
}

TEST_F(SortTest, AnEmptyDatabaseIsLeftAlone) {
  const uint32_t moves = XmsDriverMoves();
  SongStoreSort(kSortArtist);
  EXPECT_EQ(TotalSongs, 0);
  EXPECT_EQ(XmsDriverMoves(), moves);
}

TEST_F(SortTest, SortingTwiceKeepsThePlainKeysInOrder) {
  Load(MixedSongs(300, 7));
  SongStoreSort(kSortTitle);
  const std::vector<std::string> once = Field(2);
  SongStoreSort(kSortTitle);
  const std::vector<std::string> twice = Field(2);
  for (size_t k = 0; k < once.size(); ++k) {
    const bool plain = !once[k].empty() && once[k][0] != ' ' && once[k].rfind("No ID3", 0) != 0;
    if (plain) {
      EXPECT_EQ(once[k], twice[k]) << k;
    }
  }
}

TEST_F(SortTest, SameOrderAsTheAlgorithmOverACopy) {
  struct Case {
    int count;
    uint32_t seed;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {8, 5}, {31, 6}, {200, 7}, {201, 8}, {450, 9}};
  for (const Case& c : cases) {
    for (uint8_t kind = 1; kind <= 5; ++kind) {   // 5: no key at all
      const std::vector<Song> songs = MixedSongs(c.count, c.seed);
      std::vector<Song> copy(1);
      copy.insert(copy.end(), songs.begin(), songs.end());
      CopySort(copy, kind, 1, c.count);
      Load(songs);
      SongStoreSort(kind);
      ASSERT_EQ(TotalSongs, c.count);
      for (uint16_t n = 1; n <= TotalSongs; ++n) {
        ASSERT_EQ(SongStoreGetPath(n), SongRecordMake(copy[n].path, "").substr(0, 100))
            << "count " << c.count << " kind " << int(kind) << " song " << n;
        ASSERT_EQ(SongStoreGetInfo(n), SongRecordMake("", copy[n].info).substr(100, 99))
            << "count " << c.count << " kind " << int(kind) << " song " << n;
      }
    }
  }
}

TEST_F(SortTest, SameRecordsAsSortingSongBySongInTheStore) {
  for (uint8_t kind = 1; kind <= 4; ++kind) {
    const std::vector<Song> songs = MixedSongs(420, 100u + kind);
    Load(songs);
    StoreSort(kind, 1, TotalSongs);
    const std::vector<std::string> expected = Slots();
    Load(songs);
    const uint32_t moves = XmsDriverMoves();
    SongStoreSort(kind);
    EXPECT_EQ(Slots(), expected) << "kind " << int(kind);
    EXPECT_LE(XmsDriverMoves() - moves, 6u);   // three pages in, three out
  }
}

// The sort as its definition gives it, written here on its own from the
// rules and the store's reads and writes alone: key categories and byte
// order, the fields of the info text, Hoare's quicksort on 16-bit song
// numbers, and each swap two records of 200 blanks with the path in 1-100
// and the info in 101-199.
namespace reference {

std::string Clean(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (char& c : t)
    if (c == '_') c = ' ';
  return t;
}
std::string Before(const std::string& u) { return u.substr(0, u.find('-')); }
std::string After(const std::string& u) {
  const size_t dash = u.find('-');
  return dash == std::string::npos ? u : u.substr(dash + 1);
}
std::string Field(const std::string& t, int k) {
  const std::string u = Clean(t);
  if (k == 1) return Before(u);
  if (k == 2) return Before(After(u));
  const std::string v = After(After(u));
  return v.find('-') == std::string::npos ? std::string() : Before(v);
}
std::string Key(uint8_t kind, uint16_t n) {
  switch (kind) {
    case 1: return Field(SongStoreGetInfo(n), 1);
    case 2: return Field(SongStoreGetInfo(n), 3);
    case 3: return Field(SongStoreGetInfo(n), 2);
    case 4: {
      const std::string path = SongStoreGetPath(n);
      return path.size() > 3 ? path.substr(3, 97) : std::string();
    }
    default: return "";
  }
}
bool NoTag(const std::string& k) { return k.rfind("No ID3", 0) == 0; }
bool Less(const std::string& a, const std::string& b) {
  if (!a.empty() && a[0] == ' ') return NoTag(b);
  if (!b.empty() && b[0] == ' ') return !NoTag(a);
  if (a.empty()) return NoTag(b);
  if (b.empty()) return !NoTag(a);
  if (NoTag(a)) return false;
  if (a == b) return false;
  if (NoTag(b)) return true;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (a[k] != b[k]) return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]);
  return a.size() < b.size();
}
std::string Record(uint16_t n) {
  std::string r(200, ' ');
  const std::string path = SongStoreGetPath(n);
  const std::string info = SongStoreGetInfo(n);
  r.replace(0, path.size() < 100 ? path.size() : 100, path.substr(0, 100));
  r.replace(100, info.size() < 99 ? info.size() : 99, info.substr(0, 99));
  return r;
}
void Sort(uint8_t kind, uint16_t lo, uint16_t hi) {
  const std::string pivot = Key(kind, uint16_t((lo + hi) / 2));
  uint16_t i = lo, j = hi;
  do {
    while (Less(Key(kind, i), pivot)) i = uint16_t(i + 1);
    while (Less(pivot, Key(kind, j))) j = uint16_t(j - 1);
    if (i <= j) {
      const std::string ri = Record(i), rj = Record(j);
      SongStoreSetRecord(i, rj);
      SongStoreSetRecord(j, ri);
      i = uint16_t(i + 1);
      j = uint16_t(j - 1);
    }
  } while (i <= j);
  if (lo < j) Sort(kind, lo, j);
  if (i < hi) Sort(kind, i, hi);
}

}  // namespace reference

// 450 songs where most keys are shared (a few artists, albums and titles,
// blank-led, empty and untagged ones among them, trailing blanks and "_"):
// every sort kind leaves the store as the definition's own steps do.
TEST_F(SortTest, EachKindGivesTheDefinitionsOrderAlsoAmongEqualKeys) {
  static const char* const kArtists[] = {"Abba", "Abba", "Abba ", "abba", " Abba", "", "Ab_ba", "Queen", "Queen"};
  static const char* const kTitles[] = {"Song", "Song", "Other", "", "Song "};
  static const char* const kAlbums[] = {"-Gold", "-Gold", "", "-Gold ", "- x", "-"};
  std::vector<Song> songs;
  uint32_t seed = 2026;
  for (int n = 1; n <= 450; ++n) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 8;
    Song s;
    // Many equal paths too: a path sort has ties of its own.
    s.path = std::string(r % 2 ? "C:\\" : "D:\\") + "MUSIC\\S" + std::to_string(r % 13) + ".MP3";
    if (r % 11 == 0) {
      s.info = "No ID3 Tag-" + std::to_string(n);
    } else {
      s.info = std::string(kArtists[r % 9]) + "-" + kTitles[(r / 9) % 5] + kAlbums[(r / 45) % 6] + "-" +
               std::to_string(r % 3);
    }
    songs.push_back(s);
  }
  for (uint8_t kind = 1; kind <= 4; ++kind) {
    Load(songs);
    reference::Sort(kind, 1, TotalSongs);
    const std::vector<std::string> expected = Slots();
    Load(songs);
    SongStoreSort(kind);
    const std::vector<std::string> got = Slots();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k)
      ASSERT_EQ(got[k], expected[k]) << "kind " << int(kind) << " song " << k + 1;
  }
}

// Cleaning turns "_" into blanks, so such keys are not the record's bytes:
// they sort by their cleaned form all the same.
TEST_F(SortTest, KeysWithUnderscoresSortByTheirCleanedForm) {
  for (uint8_t kind = 1; kind <= 3; ++kind) {
    std::vector<Song> songs = MixedSongs(300, 40u + kind);
    for (size_t k = 0; k < songs.size(); k += 2)
      for (char& c : songs[k].info)
        if (c == 'l' || c == 'T' || c == 'O') c = '_';
    Load(songs);
    StoreSort(kind, 1, TotalSongs);
    const std::vector<std::string> expected = Slots();
    Load(songs);
    SongStoreSort(kind);
    EXPECT_EQ(Slots(), expected) << "kind " << int(kind);
  }
}

}  // namespace
