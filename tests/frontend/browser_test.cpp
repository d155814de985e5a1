// The song-list browsers: the two lines of a song with its number field and
// tag mark, the next song on lines 3 and 4, scrolling of texts longer than
// the window (W and W + 1 characters), TagBalance deciding what Enter plays,
// the playlist review, the database browser's wrapping steps and its jump,
// and the help screen. Keys come from the keyboard script; every pass of a
// browser takes one key, so "x" stands for a pass without a command.
#include "frontend/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "config/front_end_state.h"
#include "config/settings.h"
#include "display/lcd.h"
#include "library/search.h"
#include "library/song_store.h"
#include "library/xms.h"
#include "tests/support/front_end_start.h"
#include "tests/support/outside_program.h"
#include "tests/support/sim_pc.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kMenu[] =
    "[Play]\r\nDisp1=p\r\nData1=PLAY LIST $FILEINFO\r\n"
    "[Play Single]\r\nDisp1=p\r\nData1=PLAY SINGLE $FILEINFO\r\n"
    "[Play Single Loop]\r\nDisp1=p\r\nData1=PLAY LOOP $FILEINFO\r\n";

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = pc.HostPath("record.txt");
    setenv("VELK_TEST_RECORD", record.c_str(), 1);
    setenv("COMSPEC", RecordArgsBinary().c_str(), 1);
    pc.WriteFile("LISTS/keep", "");
  }
  void Start(int lines = 4) {
    StartFrontEnd(pc, kMenu, FrontEndConfig(), FrontEndPanel(lines, 20));
    XmsReset();
    SongStoreInit();
    TotalSongs = 0;
    PlaylistClear();
  }
  // Songs numbered from 1: path C:\MUSIC\Sn.MP3, "ARTIST n-TITLE n-ALB-0"
  // unless an info text is given.
  void AddSongs(int count, const Strings& infos = {}) {
    SongStoreReloadLastPage();
    for (int n = 1; n <= count; ++n) {
      TotalSongs = uint16_t(TotalSongs + 1);
      const std::string info = size_t(n) <= infos.size() ? infos[n - 1]
                                                         : "ARTIST " + std::to_string(n) + "-TITLE " +
                                                               std::to_string(n) + "-ALB-0";
      ASSERT_TRUE(SongStoreAppend(SongRecordMake("C:\\MUSIC\\S" + std::to_string(n) + ".MP3", info)));
    }
    SongStoreFlushPage();
  }
  // A list of songs 1..n, untagged.
  void MakeList(uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) list[i] = SongListEntry{uint16_t(i + 1), 0};
  }
  std::string Line(uint8_t l) const { return pc.DisplayLine(l); }
  // Columns 5..20 of a display line.
  std::string Window(uint8_t l) const { return Line(l).substr(4, 16); }
  // The word after "/C" of every run.
  Strings Played() const {
    Strings out;
    for (const RecordedRun& r : ReadRecordedRuns(record)) out.push_back(r.args.size() > 1 ? r.args[1] : "");
    return out;
  }

  SimPc pc;
  std::string record;
  SongListEntry list[kSongListMax];
};

TEST_F(BrowserTest, ASongTakesTwoLinesAndTheNextOneLines3And4) {
  Start();
  AddSongs(2);
  MakeList(2);
  list[1].tagged = 1;
  pc.Keys("-");
  SongListBrowse(list, 2);
  EXPECT_EQ(Line(1), "  1|TITLE 1         ");
  EXPECT_EQ(Line(2).substr(1), std::string("\xDB |ARTIST 1 - ALB  "));
  EXPECT_EQ(Line(3), "  2|TITLE 2         ");
  EXPECT_EQ(Line(4), std::string(" \xFF |ARTIST 2 - ALB  "));
  // The last entry leaves lines 3 and 4 empty.
  pc.Keys("2-");
  SongListBrowse(list, 2);
  EXPECT_EQ(Line(1), "  2|TITLE 2         ");
  EXPECT_EQ(Line(3), std::string(20, ' '));
  EXPECT_EQ(Line(4), std::string(20, ' '));
}

TEST_F(BrowserTest, AShortAlbumIsLeftOutAndBackslashesShowAsSlashes) {
  Start(2);
  AddSongs(1, {"AC\\DC-BACK\\IN-AB-0"});
  MakeList(1);
  pc.Keys("-");
  SongListBrowse(list, 1);
  EXPECT_EQ(Window(1), "BACK/IN         ");
  EXPECT_EQ(Window(2), "AC/DC           ");
}

TEST_F(BrowserTest, ATitleOfTheWindowsWidthStaysAndOneCharacterMoreMovesOneStep) {
  Start(2);
  const std::string w = "ABCDEFGHIJKLMNOP";   // 16 = 20 - 4
  AddSongs(2, {"A-" + w + "-X-0", "A-" + w + "Q-X-0"});
  MakeList(2);
  pc.Keys("xxxx-");
  SongListBrowse(list, 1);
  EXPECT_EQ(Window(1), w);
  // The first pass shows the start, the second has moved by one.
  list[0].song = 2;
  pc.Keys("-");
  SongListBrowse(list, 1);
  EXPECT_EQ(Window(1), w);
  pc.Keys("x-");
  SongListBrowse(list, 1);
  EXPECT_EQ(Window(1), "BCDEFGHIJKLMNOPQ");
}

TEST_F(BrowserTest, AScrollingTextRestsAtEachEndAndTurnsBack) {
  Start(2);
  struct Case {
    int16_t scrollPause;
    std::vector<int> positions;   // after each step, from the start of a draw
  };
  const Case cases[] = {
      {8, {1, 2, 2, 2, 2, 1, 1, 1, 1, 2}},   // a rest of 3 counts at each end
      {3, {1, 2, 2, 1, 1, 2}},               // below 4: back at once
  };
  for (const Case& c : cases) {
    Settings.ScrollPause = c.scrollPause;
    ScrollLine& s = ScrollLines[0];
    s = ScrollLine();
    s.full = "ABCDEFGHIJKLMNOPQ";
    s.position = 0;
    std::vector<int> seen;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      BrowserScrollStep(1);
      seen.push_back(s.position);
      EXPECT_EQ(s.shown, s.full.substr(s.position - 1, 16));
    }
    EXPECT_EQ(seen, c.positions) << "ScrollPause " << c.scrollPause;
  }
}

TEST_F(BrowserTest, TaggingAndUntaggingAgainPlaysTheSongUnderTheCursor) {
  Start();
  AddSongs(3);
  MakeList(3);
  pc.Keys("2++\n-");   // entry 2 tagged and untagged, Enter
  SongListBrowse(list, 3);
  EXPECT_EQ(TagBalance, 0);
  EXPECT_EQ(PlaylistCount(), 0);
  pc.Keys("2+\n-");    // entry 2 tagged, Enter plays the playlist
  SongListBrowse(list, 3);
  EXPECT_EQ(TagBalance, 1);
  ASSERT_EQ(PlaylistCount(), 1);
  EXPECT_EQ(Playlist[0].song, 2);
  EXPECT_EQ(Played(), (Strings{"SINGLE", "LIST"}));
  EXPECT_EQ(ReadRecordedRuns(record)[0].args.back(), "C:\\MUSIC\\S2.MP3");
}

TEST_F(BrowserTest, UpAndDownWrapAroundTheList) {
  Start();
  AddSongs(3);
  MakeList(3);
  pc.Keys("8-");
  SongListBrowse(list, 3);
  EXPECT_EQ(Line(1).substr(0, 4), "  3|");
  pc.Keys("8822-");
  SongListBrowse(list, 3);
  EXPECT_EQ(Line(1).substr(0, 4), "  1|");
}

TEST_F(BrowserTest, TheReviewStartsTaggedAndTagAllTakesTheSongsOutAndPutsThemBack) {
  Start();
  AddSongs(4);
  for (uint16_t s : {4, 2, 3}) PlaylistAdd(s);
  pc.Keys("\n-");   // no change: only the current song is played
  PlaylistReview();
  EXPECT_EQ(Played(), (Strings{"SINGLE"}));
  PlaylistAdd(1);
  auto songs = [] {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < PlaylistCount(); ++i) out.push_back(Playlist[i].song);
    return out;
  };
  pc.Keys("**-");   // all out, then all back in the list's order
  PlaylistReview();
  EXPECT_EQ(songs(), (std::vector<uint16_t>{4, 2, 3, 1}));
  EXPECT_EQ(TagBalance, 0);
  pc.Keys("*-");
  PlaylistReview();
  EXPECT_EQ(PlaylistCount(), 0);
  EXPECT_EQ(TagBalance, -4);
  EXPECT_EQ(SearchResults[1].tagged, 0);
}

// ---- The database browser ----------------------------------------------------------

TEST_F(BrowserTest, AnEmptyDatabaseIsReported) {
  Start();
  pc.Keys("\n");   // the message box's OK; nothing is browsed
  EXPECT_EQ(ExitCodeOf([] { DatabaseBrowse(); }), -1);
  EXPECT_TRUE(ReadRecordedRuns(record).empty());
}

TEST_F(BrowserTest, StepsOfTenWrapAtBothEnds) {
  Start();
  AddSongs(25);
  struct Case {
    int from;
    char key;
    std::string shown;
  };
  const Case cases[] = {
      {14, '3', " 24|"}, {15, '3', "  1|"}, {11, '1', "  1|"}, {10, '1', " 25|"},
      {1, '4', " 25|"},  {25, '6', "  1|"}, {25, '8', " 24|"}, {3, '2', "  4|"},
  };
  for (const Case& c : cases) {
    pc.Keys("+" + std::to_string(c.from) + "\n" + std::string(1, c.key) + "-");
    DatabaseBrowse();
    EXPECT_EQ(Line(1).substr(0, 4), c.shown) << c.from << " " << c.key;
  }
}

TEST_F(BrowserTest, JumpTakesBackDigitsAndIgnoresNumbersOutsideTheDatabase) {
  Start();
  AddSongs(25);
  struct Case {
    std::string keys;
    std::string shown;
  };
  const Case cases[] = {
      {"2+15-7\n-", " 17|"},   // "-" takes the 5 back
      {"2+-\n-", "  2|"},      // nothing typed: "-" does nothing, Enter gives 0
      {"2+26\n-", "  2|"},     // beyond the database
      {"2+0\n-", "  2|"},
      {"+9+-", "  9|"},         // the jump key also ends the entry
  };
  for (const Case& c : cases) {
    pc.Keys(c.keys);
    DatabaseBrowse();
    EXPECT_EQ(Line(1).substr(0, 4), c.shown) << c.keys;
  }
}

TEST_F(BrowserTest, EnterPlaysTheCurrentSongAndTheLoopSwitchChoosesTheSection) {
  Start();
  AddSongs(3);
  FrontEndState.LoopPlay = false;
  pc.Keys("6\n0\n-");
  DatabaseBrowse();
  EXPECT_EQ(Played(), (Strings{"SINGLE", "LOOP"}));
  EXPECT_TRUE(FrontEndState.LoopPlay);
  EXPECT_EQ(ReadRecordedRuns(record)[1].args.back(), "C:\\MUSIC\\S2.MP3");
  EXPECT_TRUE(ScreenEcho);
}

TEST_F(BrowserTest, TheHelpScreenScrollsItsLinesUp) {
  Start();
  const char* const lines[] = {"one             ", "two             ", "three           "};
  BrowserHelp(lines, 3);
  EXPECT_EQ(Line(1).substr(0, 16), "one             ");
  EXPECT_EQ(Line(2).substr(0, 16), "two             ");
  EXPECT_EQ(Line(3).substr(0, 16), "three           ");
  EXPECT_EQ(Line(4).substr(0, 16), "----------------");
}

// The search hands its results up through the hook start-up sets: the
// browser tags into the results and the playlist; ExitChar leaves it.
TEST_F(BrowserTest, TheSearchOpensThisBrowserOnItsResults) {
  Start();
  PadInit();
  AddSongs(4, {"ROCK-IN-AIR-1", "POP-IT-NONE-1", "ZAP-ZAP-ZAP-1", "ROLL-IT-ALL-1"});
  pc.Keys("2\r+-");
  EXPECT_EQ(ExitCodeOf([] { SearchCommand(kSearchAlbum); }), -1);
  EXPECT_EQ(SearchResultCount, 2);
  EXPECT_EQ(SearchResults[0].tagged, 1);
  EXPECT_EQ(Playlist[0].song, 1);
  EXPECT_EQ(Playlist[1].song, 0);
}

// A scrolling line holds at most 255 characters of its text.
TEST(ScrollLineRecord, FullTextCutsAt255) {
  ScrollLine line;
  line.full = std::string(300, 'x');
  EXPECT_EQ(line.full.size(), 255u);
}

}  // namespace
