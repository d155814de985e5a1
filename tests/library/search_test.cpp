// Phone-pad search: the match of digits against a field, the per-song test
// over the fields of an info text, the search over the song store with its
// 300-result cap, genre filter and progress bar, the digit entry with its
// live counts and deletes, and the search commands.
#include "library/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "library/genres.h"
#include "library/song_info.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "tests/support/front_end_start.h"
#include "ui/widgets.h"

namespace {

// The keys of the telephone pad, written out for the tests.
const char* const kKeyLetters[10] = {"0", "1", "ABC2", "DEF3", "GHI4", "JKL5", "MNO6", "PQRS7", "TUV8", "WXYZ9"};

// Whether `text` (upper case, no blanks) is at least two long and each of its
// first characters lies on the key of the digit at its place.
bool OnKeys(const std::string& digits, const std::string& text) {
  if (text.size() < 2 || text.size() < digits.size()) return false;
  for (size_t i = 0; i < digits.size(); ++i)
    if (std::string(kKeyLetters[digits[i] - '0']).find(text[i]) == std::string::npos) return false;
  return true;
}

std::string RemoveBlanksUpper(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '_') out += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartFrontEnd(pc, "");
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
    PadInit();
    Settings.SearchBarCount = 0;
  }

  // One run of appends of the given info texts.
  void AddSongs(const std::vector<std::string>& infos) {
    SongStoreReloadLastPage();
    for (const std::string& info : infos) {
      TotalSongs = uint16_t(TotalSongs + 1);
      ASSERT_TRUE(SongStoreAppend(SongRecordMake("C:\\M\\S" + std::to_string(TotalSongs) + ".MP3", info)));
    }
    SongStoreFlushPage();
  }

  // The song numbers of the first `count` entries of a list.
  static std::vector<uint16_t> Songs(const SongListEntry* list, uint16_t count) {
    std::vector<uint16_t> songs;
    for (uint16_t i = 0; i < count; ++i) songs.push_back(list[i].song);
    return songs;
  }

  std::vector<uint16_t> Search(uint8_t kind, const std::string& digits) {
    SongListEntry list[kSongListMax];
    uint16_t count = 0;
    SearchSongs(kind, digits, list, count);
    return Songs(list, count);
  }

  // PadEntry at (1, 9) under "Artist:" with these keys; the keys running
  // out ends it from inside, which leaves the display as it was then.
  std::string Entry(const std::string& keys, bool& returned) {
    LcdClear();
    LcdWriteLine(1, "Artist:");
    pc.Keys(keys);
    std::string digits;
    returned = ExitCodeOf([&] { digits = PadEntry(1, 9); }) == -1;
    return digits;
  }

  SimPc pc;
};

TEST_F(SearchTest, PadMatchIsAPrefixMatchOverTheKeys) {
  struct Case {
    const char* digits;
    const char* text;
    bool match;
  } cases[] = {
      {"7625", "ROCK", true},
      {"7625", "rock and roll", true},       // upper-cased, longer text
      {"7625", "  RO CK", true},             // blanks left out anywhere
      {"76256", "ROCK'N ROLL", true},        // the apostrophe left out
      {"7625", "ROC", false},                // fewer characters than digits
      {"7625", "ROCX", false},
      {"2", "'A", true},
      {"2", "''", false},                    // nothing left to match
      {"", "", true},                        // no digits match everything
      {"", "#?!", true},
      {"2", "2", true},                      // digits match themselves
      {"1", "1", true},
      {"0", "0", true},
      {"1", "A", false},                     // 0 and 1 carry no letters
      {"0", "O", false},
      {"23", "A.D", false},                  // punctuation ends the match
      {"2", "\x8E", true},                   // an accented letter lies on its plain letter's key
      {"2", "\x9B", false},                  // a sign does not
      {"9999", "wxyz", true},
      {"7777", "PQRS", true},
      {"7", "T", false},
      {"2a", "AB", false},                   // a non-digit matches nothing
  };
  for (const Case& c : cases) EXPECT_EQ(PadMatch(c.digits, c.text), c.match) << c.digits << " / " << c.text;
}

// The accented letters of code page 437, each class on its key and on no
// other; signs and Greek letters on none.
TEST_F(SearchTest, AccentedLettersLieOnTheKeyOfTheirPlainLetter) {
  struct Class {
    char digit;
    const char* codes;   // code page 437
    const char* what;
  } classes[] = {
      {'2', "\x84\x85\xA0\x83\x86\x91\x8E\x8F\x92", "\u00E4 \u00E0 \u00E1 \u00E2 \u00E5 \u00E6 \u00C4 \u00C5 \u00C6 as A"},
      {'2', "\x87\x80", "\u00E7 \u00C7 as C"},
      {'3', "\x82\x8A\x88\x89\x90", "\u00E9 \u00E8 \u00EA \u00EB \u00C9 as E"},
      {'4', "\x8B\x8C\x8D\xA1", "\u00EF \u00EE \u00EC \u00ED as I"},
      {'6', "\x94\xA2\x93\x95\x99", "\u00F6 \u00F3 \u00F4 \u00F2 \u00D6 as O"},
      {'6', "\xA4\xA5", "\u00F1 \u00D1 as N"},
      {'7', "\xE1", "\u00DF as S"},
      {'8', "\x81\x97\xA3\x96\x9A", "\u00FC \u00F9 \u00FA \u00FB \u00DC as U"},
      {'9', "\x98", "\u00FF as Y"},
  };
  for (const Class& c : classes) {
    for (const char* code = c.codes; *code != 0; ++code) {
      for (char d = '0'; d <= '9'; ++d) {
        const std::string text(1, *code);
        EXPECT_EQ(PadMatch(std::string(1, d), text), d == c.digit) << c.what << ": " << int(uint8_t(*code)) << " on " << d;
        EXPECT_EQ(SearchSongPasses(kSearchArtist, std::string(1, d), text + "X-T-A-1"), d == c.digit) << c.what;
      }
    }
  }
  for (uint8_t sign : {0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xE0, 0xE2, 0xEE, 0xF8, 0xB0, 0xDB, 0xFF})
    for (char d = '0'; d <= '9'; ++d) EXPECT_FALSE(PadMatch(std::string(1, d), std::string(1, char(sign)))) << int(sign);
}

TEST_F(SearchTest, BjorkByTwoFiveSixAndCremeByTwoSevenThree) {
  AddSongs({"Bj\x94rk-J\x95ga-Homogenic-1", "Edith Piaf-Cr\x8Ame de la cr\x8Ame-Best-1", "BJORN-X-Y-1",
            "BLUR-Song 2-Blur-1", "\x8E" "erosmith-Cr\x90me-Z-1", "Stra\xE1" "e-A-B-1"});
  EXPECT_TRUE(PadMatch("256", "BJ\x94RK"));
  EXPECT_TRUE(PadMatch("256", "bj\x94rk"));
  EXPECT_TRUE(PadMatch("273", "Cr\x8Ame"));
  EXPECT_EQ(Search(kSearchArtist, "256"), (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(Search(kSearchArtist, "25675"), (std::vector<uint16_t>{1}));
  EXPECT_EQ(Search(kSearchTitle, "273"), (std::vector<uint16_t>{2, 5}));
  EXPECT_EQ(Search(kSearchTitle, "5642"), (std::vector<uint16_t>{1}));   // J\u00F2ga
  EXPECT_EQ(Search(kSearchArtist, "2376"), (std::vector<uint16_t>{5}));   // \u00C4erosmith
  EXPECT_EQ(Search(kSearchArtist, "787273"), (std::vector<uint16_t>{6}));   // Stra\u00DFe, \u00DF as S
}

// The counts shown while the digits are typed fold the same way as the
// search: the first digit searches, the later ones test the first digit's
// results one by one.
TEST_F(SearchTest, TheLiveCountsFoldAsTheSearchDoes) {
  AddSongs({"Bj\x94rk-T-A-1", "BJORN-T-A-1", "Bj\x94rn Again-T-A-1", "BLUR-T-A-1"});
  struct Case {
    const char* keys;
    const char* count;
  } cases[] = {{"2", "4 results."}, {"25", "4 results."}, {"256", "3 results."}, {"2567", "3 results."},
               {"25675", "1 results."}, {"25676", "2 results."}};
  for (const Case& c : cases) {
    bool returned = true;
    Entry(c.keys, returned);
    EXPECT_EQ(pc.DisplayLine(2).substr(0, std::string(c.count).size()), c.count) << c.keys;
    EXPECT_EQ(Search(kSearchArtist, c.keys).size(), size_t(c.count[0] - '0')) << c.keys;
  }
}

TEST_F(SearchTest, PadMatchBeforeTheLettersAreSetMatchesOnlyNoDigits) {
  for (std::string& letters : PadLetters) letters.clear();
  EXPECT_FALSE(PadMatch("2", "A"));
  EXPECT_TRUE(PadMatch("", "A"));
}

// The per-song test takes the field of its kind (artist, title, album of the
// info text split at "-"), with "_" as a blank, blanks dropped, upper-cased,
// at least two characters long, and matches it against the keys
// (2 ABC, 3 DEF, 4 GHI, 5 JKL, 6 MNO, 7 PQRS, 8 TUV, 9 WXYZ). Each
// expectation is worked out by hand.
TEST_F(SearchTest, SongTestTakesTheFieldOfItsKind) {
  struct Case {
    std::string info;
    uint8_t kind;
    const char* digits;
    bool passes;
  } cases[] = {
      {"ROCK-TITLE-ALBUM-17", kSearchArtist, "7625", true},
      {"ROCK-TITLE-ALBUM-17", kSearchArtist, "8", false},
      {"ROCK-TITLE-ALBUM-17", kSearchArtist, "", true},
      {"ROCK-TITLE-ALBUM-17", kSearchTitle, "84", true},
      {"ROCK-TITLE-ALBUM-17", kSearchTitle, "7", false},
      {"ROCK-TITLE-ALBUM-17", kSearchAlbum, "25", true},
      {"ROCK-TITLE-ALBUM-17", kSearchAlbum, "22", false},
      {"A-BC-DE-1", kSearchArtist, "", false},            // one character is never a result
      {"A-BC-DE-1", kSearchArtist, "2", false},
      {"A-BC-DE-1", kSearchTitle, "22", true},
      {"A-BC-DE-1", kSearchAlbum, "3", true},
      {"A B-C D-E F-1", kSearchArtist, "22", true},       // two once the blank goes
      {"A B-C D-E F-1", kSearchTitle, "23", true},
      {"a_b-c_d-e_f-1", kSearchArtist, "22", true},       // "_" is a blank, any case
      {"a_b-c_d-e_f-1", kSearchAlbum, "33", true},
      {"ARTIST-TITLE", kSearchTitle, "8", true},
      {"ARTIST-TITLE", kSearchAlbum, "", false},          // no album without a "-" after it
      {"NODASH", kSearchArtist, "66", true},              // the whole text is artist and title
      {"NODASH", kSearchTitle, "6", true},
      {"NODASH", kSearchAlbum, "", false},
      {"No ID3 Tag-C:\\MY-MUSIC\\X.MP3", kSearchArtist, "6643", true},
      {"No ID3 Tag-C:\\MY-MUSIC\\X.MP3", kSearchTitle, "2", true},
      {"No ID3 Tag-C:\\MY-MUSIC\\X.MP3", kSearchTitle, "22", false},   // ":" lies on no key
      {"No ID3 Tag-C:\\MY-MUSIC\\X.MP3", kSearchAlbum, "68", false},   // no "-" after "MUSIC..."
      {"-TITLE-ALBUM-2", kSearchArtist, "", false},       // empty artist
      {"-TITLE-ALBUM-2", kSearchTitle, "8", true},
      {"AB--CD-3", kSearchTitle, "", false},              // empty title
      {"AB--CD-3", kSearchAlbum, "23", true},
      {"  AD  -  BE -  CF  -   ", kSearchArtist, "23", true},
      {"  AD  -  BE -  CF  -   ", kSearchTitle, "23", true},
      {"  AD  -  BE -  CF  -   ", kSearchAlbum, "23", true},
      {"Rock'n Roll-Don't-Ain't-5", kSearchArtist, "76256", true},   // the apostrophe is passed over
      {"Rock'n Roll-Don't-Ain't-5", kSearchTitle, "3668", true},
      {"Rock'n Roll-Don't-Ain't-5", kSearchAlbum, "2468", true},
      {std::string(99, 'M'), kSearchArtist, "666666", true},
      {std::string(99, 'M'), kSearchAlbum, "", false},
      {"", kSearchArtist, "", false},
      {"", kSearchTitle, "2", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchSongPasses(c.kind, c.digits, c.info), c.passes)
        << c.info << " kind " << int(c.kind) << " digits " << c.digits;
}

TEST_F(SearchTest, SearchFindsTheFieldOfTheKindInSongOrder) {
  AddSongs({
      "ROCKERS-PAST-OLD-1",      // 1
      "hh-ROCK-ROCK-1",          // 2: title and album, not artist
      " rock-X-Y-1",             // 3: a blank first, any case
      "ROCK'N ROLL-T-A-1",       // 4
      "R-O-C-1",                 // 5: one character
      "PQ-RO CK-NOTHING",        // 6: title with a blank, no album
  });
  EXPECT_EQ(Search(kSearchArtist, "7625"), (std::vector<uint16_t>{1, 3, 4}));
  EXPECT_EQ(Search(kSearchArtist, "76256"), (std::vector<uint16_t>{4}));
  EXPECT_EQ(Search(kSearchTitle, "7625"), (std::vector<uint16_t>{2, 6}));
  EXPECT_EQ(Search(kSearchAlbum, "7625"), (std::vector<uint16_t>{2}));
  EXPECT_EQ(Search(kSearchArtist, "7"), (std::vector<uint16_t>{1, 3, 4, 6}));   // "R" alone is never a result
  EXPECT_EQ(Search(kSearchArtist, ""), (std::vector<uint16_t>{1, 2, 3, 4, 6}));
  EXPECT_EQ(Search(kSearchArtist, "99"), (std::vector<uint16_t>{}));
}

// The search reads most songs straight from the page buffer: across pages,
// a last page part filled, and a replaced record, it must find exactly the
// songs whose artist, as the test wrote it, lies on the keys.
TEST_F(SearchTest, SearchAgreesWithReadingEveryInfoTextThroughTheStore) {
  std::vector<std::string> infos;
  const char* artists[] = {"ADA", "BOB", "CAT", "DAN", "EVE", "a_b", "X"};
  for (int n = 1; n <= 530; ++n)
    infos.push_back(std::string(artists[n % 7]) + " " + std::to_string(n) + "-T" + std::to_string(n % 13) + "-A-1");
  AddSongs(infos);
  SongStoreSetRecord(401, SongRecordMake("C:\\X.MP3", "CAB-T-A-1"));
  SongStoreSetRecord(199, SongRecordMake("C:\\X.MP3", std::string(150, 'C')));
  // The artist of each song as the test wrote it, without blanks; the keys
  // of its letters and digits.
  auto artistOf = [&](uint16_t j) {
    if (j == 401) return std::string("CAB");
    if (j == 199) return std::string(100, 'C');   // an info text holds 100 characters
    return RemoveBlanksUpper(std::string(artists[j % 7]) + std::to_string(j));
  };
  for (const char* digits : {"2", "22", "222", "3", "8", "21", "2312", ""}) {
    std::vector<uint16_t> expected;
    for (uint16_t j = 1; j <= TotalSongs && expected.size() < 300; ++j)
      if (OnKeys(digits, artistOf(j))) expected.push_back(j);
    EXPECT_EQ(Search(kSearchArtist, digits), expected) << digits;
  }
  const std::vector<uint16_t> replaced = Search(kSearchArtist, "222");
  EXPECT_NE(std::find(replaced.begin(), replaced.end(), 199), replaced.end());
  EXPECT_NE(std::find(replaced.begin(), replaced.end(), 401), replaced.end());
}

TEST_F(SearchTest, MoreThan300MatchesGiveTheFirst300AndEmptyTheRestOfTheList) {
  std::vector<std::string> infos;
  for (int n = 1; n <= 700; ++n) infos.push_back(n % 2 ? "BEE " + std::to_string(n) + "-T-A-1" : "ZED-T-A-1");
  AddSongs(infos);
  SongListEntry list[kSongListMax];
  for (SongListEntry& e : list) e = {9999, 1};
  uint16_t count = 7;
  SearchSongs(kSearchArtist, "23", list, count);
  ASSERT_EQ(count, 300);
  for (uint16_t i = 0; i < 300; ++i) {
    ASSERT_EQ(list[i].song, 2 * i + 1) << i;
    ASSERT_EQ(list[i].tagged, 0) << i;
  }
  // No match leaves every entry empty.
  for (SongListEntry& e : list) e = {9999, 1};
  SearchSongs(kSearchArtist, "22", list, count);
  EXPECT_EQ(count, 0);
  for (const SongListEntry& e : list) ASSERT_EQ(e.song, 0);
}

TEST_F(SearchTest, TheGenreFilterDropsSongsOutsideTheTaggedGroups) {
  AddSongs({"ROCK-A-B-17", "ROCK-A-B-8", "ROCK-A-B", "ROCK-A-B-17"});
  GenreGroupCount = 2;
  GenreGroupList[0] = {"Rock", "\x11", true};
  GenreGroupList[1] = {"Jazz", "\x08", false};
  FrontEndState.UseGenres = false;
  EXPECT_EQ(Search(kSearchArtist, "76"), (std::vector<uint16_t>{1, 2, 3, 4}));
  FrontEndState.UseGenres = true;
  EXPECT_EQ(Search(kSearchArtist, "76"), (std::vector<uint16_t>{1, 4}));
  EXPECT_EQ(Search(kSearchArtist, ""), (std::vector<uint16_t>{1, 4}));
  GenreGroupList[0].tagged = false;
  EXPECT_EQ(Search(kSearchArtist, "76"), (std::vector<uint16_t>{}));
}

TEST_F(SearchTest, TheProgressBarHasOneMarkPerSearchBarCountSongs) {
  struct Case {
    int16_t perMark;
    int songs;
    std::string line3;
  } cases[] = {
      {100, 99, "[]xxxxxxxxxxxxxxxxxx"},
      {100, 200, "[..]xxxxxxxxxxxxxxxx"},
      {100, 250, "[..]xxxxxxxxxxxxxxxx"},
      {50, 300, "[......]xxxxxxxxxxxx"},
      {0, 300, "xxxxxxxxxxxxxxxxxxxx"},   // no bar at all
      {-5, 300, "xxxxxxxxxxxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> more;
    for (int n = TotalSongs; n < c.songs; ++n) more.push_back("ARTIST-T-A-1");
    AddSongs(more);
    ASSERT_EQ(TotalSongs, c.songs);
    Settings.SearchBarCount = c.perMark;
    Settings.SearchBarLine = 3;
    LcdWriteLine(3, std::string(20, 'x'));
    Search(kSearchArtist, "2");
    EXPECT_EQ(pc.DisplayLine(3), c.line3) << c.perMark << " " << c.songs;
  }
}

TEST_F(SearchTest, EntryShowsTheLettersTheDigitsAndTheLiveCount) {
  AddSongs({"ROCKERS-T-A-1", "ROLLING-T-A-1", "PINK-T-A-1", "SAM-T-A-1", "ROCK'N ROLL-T-A-1"});
  struct Case {
    const char* keys;
    std::string line1, line2;
  } cases[] = {
      {"7", "Artist: 7", "5 results.  PQRS7"},
      {"76", "Artist: 76", "3 results.  MNO6"},
      {"762", "Artist: 762", "2 results.  ABC2"},
      {"7625", "Artist: 7625", "2 results.  JKL5"},
      {"76256", "Artist: 76256", "1 results.  MNO6"},
      {"769", "Artist: 769", "0 results.  WXYZ9"},
  };
  for (const Case& c : cases) {
    bool returned = true;
    Entry(c.keys, returned);
    EXPECT_FALSE(returned);
    EXPECT_EQ(pc.DisplayLine(1), Padded(c.line1, 20)) << c.keys;
    EXPECT_EQ(pc.DisplayLine(2), Padded(c.line2, 20)) << c.keys;
  }
}

TEST_F(SearchTest, LaterDigitsCountOnlyAmongTheFirstDigitsResults) {
  std::vector<std::string> infos(300, "SOS-T-A-1");
  for (int n = 0; n < 5; ++n) infos.push_back("SAM-T-A-1");
  AddSongs(infos);
  bool returned = true;
  Entry("7", returned);
  EXPECT_EQ(pc.DisplayLine(2), Padded("300 results. QRS7", 20));   // the count runs into column 13
  EXPECT_EQ(FirstDigitResultCount, 300);
  Entry("72", returned);
  EXPECT_EQ(pc.DisplayLine(2).substr(0, 11), "0 results. ");      // songs 301-305 are not among them
  EXPECT_EQ(Search(kSearchArtist, "72").size(), 5u);
}

TEST_F(SearchTest, ExitCharDeletesAndZeroTakesOnlyItselfBack) {
  AddSongs({"ROCK-T-A-1"});
  struct Case {
    const char* keys;
    const char* digits;
  } cases[] = {
      {"7625\r", "7625"},
      {"\r", ""},
      {"7625--\r", "76"},          // ExitChar deletes
      {"76\x1b" "2\r", "72"},       // so does Esc
      {"76250\r", "7625"},         // 0 is added, counted and taken back at once
      {"0\r", ""},
      {"0007\r", "7"},
      {"--\x1b" "7\r", "7"},        // nothing to delete: nothing happens
      {"1\r", "1"},
  };
  for (const Case& c : cases) {
    bool returned = false;
    EXPECT_EQ(Entry(c.keys, returned), c.digits) << c.keys;
    EXPECT_TRUE(returned);
    EXPECT_EQ(pc.DisplayLine(1), std::string(20, ' ')) << c.keys;   // cleared at the end
  }
  // A delete blanks the digit and the first 16 columns of line 2.
  bool returned = true;
  Entry("767-", returned);
  EXPECT_EQ(pc.DisplayLine(1), Padded("Artist: 76", 20));
  EXPECT_EQ(pc.DisplayLine(2), Padded(std::string(16, ' ') + "7", 20));
  Entry("760", returned);
  EXPECT_EQ(pc.DisplayLine(1), Padded("Artist: 76", 20));
}

TEST_F(SearchTest, EntryWithNoDigitsLeftForgetsTheFirstDigitsResults) {
  AddSongs({"ROCK-T-A-1", "ROLL-T-A-1"});
  bool returned = false;
  EXPECT_EQ(Entry("7\r", returned), "7");
  EXPECT_EQ(FirstDigitResultCount, 2);
  EXPECT_EQ(Entry("7-\r", returned), "");
  EXPECT_EQ(FirstDigitResultCount, 0);
}

TEST_F(SearchTest, ConfiguredDigitCharactersActAsTheirDigits) {
  AddSongs({"BEE-T-A-1"});
  Settings.PadDigit[2] = 'a';
  Settings.PadDigit[3] = 'a';      // taken by digit 2 already
  bool returned = false;
  EXPECT_EQ(Entry("a3a2\r", returned), "22");   // "3" and "2" are no digit keys now
}

TEST_F(SearchTest, CommandShowsTheWordOfItsKindWithTheDigitsAfterIt) {
  AddSongs({"ROCK-T-A-1"});
  const std::pair<uint8_t, const char*> cases[] = {
      {kSearchArtist, "Artist:76"}, {kSearchTitle, "Song:76"}, {kSearchAlbum, "Album:76"}};
  for (const auto& [kind, line1] : cases) {
    pc.Keys("76");
    EXPECT_NE(ExitCodeOf([kind] { SearchCommand(kind); }), -1);
    EXPECT_EQ(pc.DisplayLine(1), Padded(line1, 20)) << int(kind);
    EXPECT_EQ(SearchKind, kind);
  }
}

TEST_F(SearchTest, CommandWithoutResultsReturnsToTheMenu) {
  AddSongs({"ROCK-T-A-1"});
  SearchResults[0] = {5, 1};
  SearchResultCount = 1;
  pc.Keys("99\r");
  EXPECT_EQ(ExitCodeOf([] { SearchCommand(kSearchTitle); }), -1);
  EXPECT_EQ(SearchResultCount, 0);
  EXPECT_EQ(SearchResults[0].song, 0);
  EXPECT_EQ(SearchResults[0].tagged, 0);
}

// The browser the command opens, as the front end's hook sees it.
std::vector<uint16_t> BrowsedSongs;
void RecordBrowse(SongListEntry* list, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) BrowsedSongs.push_back(list[i].song);
  list[0].tagged = 1;   // the browser tags into the results themselves
}

TEST_F(SearchTest, CommandOpensTheBrowserOnTheResults) {
  AddSongs({"ROCK-IN-AIR-1", "POP-IT-NONE-1", "ZAP-ZAP-ZAP-1", "ROLL-IT-ALL-1"});
  LibraryHooks.BrowseSongs = RecordBrowse;
  BrowsedSongs.clear();
  pc.Keys("2\r");
  EXPECT_EQ(ExitCodeOf([] { SearchCommand(kSearchAlbum); }), -1);
  EXPECT_EQ(Songs(SearchResults, SearchResultCount), (std::vector<uint16_t>{1, 4}));
  EXPECT_EQ(BrowsedSongs, (std::vector<uint16_t>{1, 4}));
  EXPECT_EQ(SearchResults[0].tagged, 1);
}

TEST_F(SearchTest, CommandWithoutABrowserKeepsTheResults) {
  AddSongs({"ROCK-IN-AIR-1", "POP-IT-NONE-1"});
  LibraryHooks.BrowseSongs = nullptr;
  pc.Keys("2\r");
  EXPECT_EQ(ExitCodeOf([] { SearchCommand(kSearchAlbum); }), -1);
  EXPECT_EQ(Songs(SearchResults, SearchResultCount), (std::vector<uint16_t>{1}));
}

// The letters of a key hold at most 5 characters.
TEST(PadLettersRecord, EachKeyCutsAt5) {
  PadLetters[7] = "PQRS7X";
  EXPECT_EQ(PadLetters[7], "PQRS7");
}

}  // namespace

TEST_F(SearchTest, TheSearchOverTheStoreFindsWhatTheTestOfEachSongFinds) {
  // Fields of every shape around the digits: blanks, "_", apostrophes,
  // lower case, characters on no key, short fields, missing dashes, a
  // trailing dash, an untagged text, over more than one page.
  const std::vector<std::string> pieces = {"ROCK",  "rock", "R_O CK", "R'OCK", "'R",    "R",   "",   " ",
                                           "RO-",   "RÖCK", "R.OCK",  "7625",  "RO'",   "__",  "PQ", "S'"};
  std::vector<std::string> infos;
  for (size_t a = 0; a < pieces.size(); ++a)
    for (size_t b = 0; b < pieces.size(); b += 3) {
      infos.push_back(pieces[a] + "-" + pieces[b] + "-" + pieces[(a + b) % pieces.size()] + "-17");
      infos.push_back(pieces[b] + "-" + pieces[a]);
      infos.push_back(pieces[a] + pieces[b]);
    }
  infos.push_back("No ID3 Tag-C:\\MUSIC\\ROCK-ON.MP3");
  infos.push_back(std::string(99, 'R'));
  AddSongs(infos);
  for (uint8_t kind : {kSearchArtist, kSearchTitle, kSearchAlbum})
    for (const std::string digits : {"", "7", "76", "7625", "77", "0", "2", "76256", "7x", "7777"}) {
      SongListEntry list[kSongListMax];
      uint16_t count = 0;
      SearchSongs(kind, digits, list, count);
      std::vector<uint16_t> want;
      for (uint16_t j = 1; j <= TotalSongs && want.size() < kSongListMax; ++j)
        if (SearchSongPasses(kind, digits, SongStoreGetInfo(j))) want.push_back(j);
      std::vector<uint16_t> got;
      for (uint16_t i = 0; i < count; ++i) got.push_back(list[i].song);
      EXPECT_EQ(got, want) << int(kind) << " " << digits;
    }
}
