// Genre groups and play options from the main configuration file, the
// genre filter, and the play-option text.
#include <gtest/gtest.h>

#include "config/front_end_state.h"
#include "config/genre_lists.h"
#include "config/ini.h"
#include "library/genres.h"
#include "platform/bios/keyboard.h"
#include "tests/support/sim_pc.h"

namespace {

// Drives the genre and play-option code through real configuration text: Load writes a file to the
// simulated PC and runs both loaders, which fill the shared lists GenreGroupList and
// PlayOptionList. The tests then check those lists directly, or set tagged flags and FrontEndState
// by hand before calling GenreAllowed or BuildPlayOptions. Flags must be set after Load, because
// loading rebuilds the lists with their starting flags.
class GenresTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  // Both loaders run between IniOpen and the last IniClose, since they read from the open file. A
  // failed open ends only this helper, before either loader runs; the calling test carries on.
  void Load(const std::string& config) {
    IniClose();
    pc.WriteFile("VELK.CFG", config);
    ASSERT_TRUE(IniOpen("VELK.CFG"));
    GenresLoad();
    PlayOptionsLoad();
    IniClose();
  }
  SimPc pc;
};

TEST_F(GenresTest, GenreDataBecomesOneCharacterPerNumber) {
  struct Case {
    const char* value;
    // A std::string with a given length can hold the zero byte of the "rock,17" case; a plain C
    // string would end there.
    std::string data;
  } cases[] = {
      {"1,17,79,81", "\x01\x11\x4F\x51"},
      {"17", "\x11"},                      // no final comma
      {"1,,17", "\x01"},                   // an empty element ends the list
      {",17", ""},
      {"", ""},
      {"1234", "\x7B"},                    // cut to three digits: 123
      {"rock,17", std::string("\0\x11", 2)},   // not a number: genre 0
      {"300", "\x2C"},                     // 300 modulo 256
      {"1, 2", "\x01\x02"},                // a blank before the digits is allowed
  };
  for (const Case& c : cases) {
    Load(std::string("[Genres]\r\nGenre1name=G\r\nGenre1data=") + c.value + "\r\n");
    // The name alone makes the group: the count is 1 even where the data comes out empty.
    ASSERT_EQ(GenreGroupCount, 1) << c.value;
    EXPECT_EQ(GenreGroupList[0].data, c.data) << c.value;
  }
}

TEST_F(GenresTest, GenreDataStopsGrowingAtTwenty) {
  std::string value;
  for (int k = 1; k <= 25; ++k) value += std::to_string(k) + ",";
  Load("[Genres]\r\nGenre1name=Many\r\nGenre1data=" + value + "\r\n");
  ASSERT_EQ(GenreGroupList[0].data.size(), 20u);
  // Element 19 being 20 shows that the first twenty numbers are kept and the last five dropped.
  EXPECT_EQ(GenreGroupList[0].data[19], char(20));
}

TEST_F(GenresTest, ReadingStopsAtTheFirstMissingName) {
  // Genre2name is absent and Option2name is present but blank; both end their list, so Jazz and
  // Late are not reached.
  Load("[Genres]\r\nGenre1name=" + std::string(45, 'R') +
       "\r\nGenre1data=17\r\nGenre3name=Jazz\r\nGenre3data=8\r\n"
       "[Play Options]\r\nOption1name=Shuffle\r\nOption1data=-r " + std::string(30, 'x') +
       "\r\nOption2name=\r\nOption3name=Late\r\n");
  ASSERT_EQ(GenreGroupCount, 1);
  EXPECT_EQ(GenreGroupList[0].name, std::string(40, 'R'));
  EXPECT_TRUE(GenreGroupList[0].tagged);      // groups start tagged
  ASSERT_EQ(PlayOptionCount, 1);
  EXPECT_EQ(PlayOptionList[0].name, "Shuffle");
  EXPECT_EQ(PlayOptionList[0].data, "-r " + std::string(17, 'x'));   // cut to 20
  EXPECT_FALSE(PlayOptionList[0].tagged);     // options start untagged
}

TEST_F(GenresTest, ListsHoldAtMostTheirRoom) {
  std::string config = "[Genres]\r\n";
  for (int n = 1; n <= 40; ++n) config += "Genre" + std::to_string(n) + "name=G\r\n";
  Load(config);
  EXPECT_EQ(GenreGroupCount, kMaxTagEntries);
}

TEST_F(GenresTest, MissingSectionsGiveEmptyLists) {
  Load("[Startup]\r\n");
  EXPECT_EQ(GenreGroupCount, 0);
  EXPECT_EQ(PlayOptionCount, 0);
}

TEST_F(GenresTest, GenreFilter) {
  Load("[Genres]\r\nGenre1name=Rock\r\nGenre1data=17,79\r\nGenre2name=Pop\r\nGenre2data=13\r\n");
  // Groups load tagged, so this leaves Rock (17 and 79) as the one group that lets songs through.
  GenreGroupList[1].tagged = false;
  FrontEndState.UseGenres = false;
  EXPECT_TRUE(GenreAllowed("A-T-B-13"));   // no filter while UseGenres is off
  EXPECT_TRUE(GenreAllowed("No ID3 Tag-C:\\X.MP3"));

  FrontEndState.UseGenres = true;
  EXPECT_TRUE(GenreAllowed("A-T-B-17"));
  EXPECT_TRUE(GenreAllowed("A-T-B-79   "));
  EXPECT_FALSE(GenreAllowed("A-T-B-13"));   // its group is not tagged
  EXPECT_FALSE(GenreAllowed("A-T-B-18"));
  EXPECT_FALSE(GenreAllowed("No ID3 Tag-C:\\X.MP3"));   // genre 0 is in no group
  EXPECT_TRUE(GenreAllowed("A-T-B-273"));   // 273 modulo 256 = 17

  GenreGroupList[0].tagged = false;
  EXPECT_FALSE(GenreAllowed("A-T-B-17"));   // nothing tagged: every song refused
}

TEST_F(GenresTest, AGroupHoldingGenreZeroLetsUntaggedSongsThrough) {
  // The data "0" becomes a zero character in the group, which must count as a genre and not as the
  // end of the data.
  Load("[Genres]\r\nGenre1name=Untagged\r\nGenre1data=0\r\nGenre2name=Rock\r\nGenre2data=17\r\n");
  GenreGroupList[1].tagged = false;
  FrontEndState.UseGenres = true;
  EXPECT_TRUE(GenreAllowed("No ID3 Tag-C:\\MUSIC\\TRACK01.WAV"));
  EXPECT_FALSE(GenreAllowed("A-T-B-17"));
}

TEST_F(GenresTest, WithoutGroupsAndUseGenresEverySongIsRefused) {
  Load("");
  FrontEndState.UseGenres = true;
  EXPECT_FALSE(GenreAllowed("A-T-B-0"));
}

TEST_F(GenresTest, PlayOptionTextHoldsTheTaggedOptionsInListOrder) {
  Load("[Play Options]\r\nOption1name=A\r\nOption1data=-a\r\nOption2name=B\r\nOption2data=-b\r\n"
       "Option3name=C\r\nOption3data=-c x\r\n");
  // Text already there shows that options are appended and that, with none tagged, nothing is
  // added.
  std::string text = "pre";
  BuildPlayOptions(text);
  EXPECT_EQ(text, "pre");
  PlayOptionList[0].tagged = true;
  PlayOptionList[2].tagged = true;
  text.clear();
  BuildPlayOptions(text);
  // A blank goes before each tagged option, and the untagged B leaves no gap.
  EXPECT_EQ(text, " -a -c x");
}

TEST_F(GenresTest, PlayOptionTextIsCutTo255) {
  Load("[Play Options]\r\nOption1name=A\r\nOption1data=-abc\r\n");
  PlayOptionList[0].tagged = true;
  // 253 characters plus the five of " -abc" would make 258; the cut at 255 leaves room for the
  // blank and the dash.
  std::string text(253, 'x');
  BuildPlayOptions(text);
  EXPECT_EQ(text, std::string(253, 'x') + " -");
}

TEST_F(GenresTest, PlayOptionTextWaitsForEnterInVerboseMode) {
  Load("");
  FrontEndState.Verbose = true;
  pc.Keys("\nZ");
  std::string text;
  BuildPlayOptions(text);
  uint16_t key = 0;
  ASSERT_TRUE(BiosCheckKey(key));
  EXPECT_EQ(key & 0xFF, 'Z');   // Enter was taken, the next key is left
}

}  // namespace
