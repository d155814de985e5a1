// Line templates, tokens, numbered layouts, centring, the rotation of
// alternatives and scrolling, on a drawn player screen.
#include <gtest/gtest.h>

#include <vector>

#include "config/ini.h"
#include "tests/tsr/tsr_fixture.h"

namespace {

// Tests fill `screen` before Start when they need other contents; after Start a change to it shows
// up once DrawPlayerScreen runs again.
class TemplatesTest : public TsrTest {
 protected:
  // Parsing comes after drawing because the artist, title and other information texts are read off
  // the drawn rows.
  void Start(const std::string& sections, int length = 16) {
    InstallWith("[TSR Settings]\r\nDelayFactor=1\r\n" + sections, 2, length);
    DrawPlayerScreen(screen);
    PlayerInfoParse();
  }
  // Line 1 with one alternative of `value`, as after a reset.
  std::string Expand(const std::string& value) {
    TsrLines[0].count = 1;
    // The text goes straight into the alternative, bypassing the configuration reader, so
    // LineStart has to run before the line is expanded.
    TsrLines[0].alternatives[0].text = TsrText(value.c_str());
    LineStart(1);
    return Text(LineExpand(1));
  }
  PlayerScreen screen;
};

// An odd spare column goes to the right: "Vol 75%" has 7 characters, which leaves 9 of 16 columns,
// 4 before it and 5 after.
TEST_F(TemplatesTest, TokensAreCaseInsensitiveAndTextIsCentred) {
  Start("");
  EXPECT_EQ(Expand("%fnm"), Expand("%FNM"));
  EXPECT_EQ(Expand("%FNM"), "    SONG.MP3    ");
  EXPECT_EQ(Expand("No token"), "    No token    ");
  EXPECT_EQ(Expand("Vol %VLM"), "    Vol 75%     ");
}

TEST_F(TemplatesTest, NumbersSelectLayoutsAndZeroIsATemplate) {
  Start("");
  EXPECT_EQ(Expand("0"), "       0        ");
  EXPECT_EQ(Expand("$A"), Text(PresetLayout(10)));  // hexadecimal as the reader reads it
  EXPECT_EQ(Expand("10"), "     Title      ");
  EXPECT_EQ(Expand("266"), "     Title      ");  // the low 8 bits: 10
  EXPECT_EQ(Expand("10x"), "      10x       ");  // not a number: a template
  // Layout 5 is not centred.
  EXPECT_EQ(Expand("5"), Text(PresetLayout(5)));
  // 15 is one past the last layout, 14, and gives a blank line, not the text "15".
  EXPECT_EQ(Expand("15"), std::string(16, ' '));
}

TEST_F(TemplatesTest, Layouts) {
  Start("", 20);
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {
      {1, "   Artist - Title   "},
      {2, "    01:23 Vol:75%   "},
      {3, "     01:23 7/12     "},
      {6, "    01:23/03:45     "},
      {7, "      07 Title      "},
      {8, "Artist - Title, Album (1999) [Rock] Comment"},
      {9, "       Artist       "},
      {11, "       Album        "},
      {12, "        1999        "},
      {13, "        Rock        "},
      {14, "      Comment       "},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(PresetLayout(c.code)), Padded(c.text, 20)) << int(c.code);
}

// The song number takes two digits, so 7/12 gives "07" and 3/12 gives "03"; with 1/1 it is left
// out.
TEST_F(TemplatesTest, LayoutSevenWithOneSongShowsOnlyTheTitle) {
  screen.position = "1/1";
  Start("", 20);
  EXPECT_EQ(Text(PresetLayout(7)), "       Title        ");
  screen.position = "3/12";
  DrawPlayerScreen(screen);
  EXPECT_EQ(Text(PresetLayout(7)), "      03 Title      ");
}

TEST_F(TemplatesTest, LayoutOneWithoutArtistShowsTheTitle) {
  screen.infoArtist = "";
  Start("", 20);
  EXPECT_EQ(Text(PresetLayout(1)), "       Title        ");
}

TEST_F(TemplatesTest, LayoutFiveTimeBarsAndRate) {
  // Height 16 lights all the rows, so the bars have the value 0. The expected string therefore
  // holds real NUL characters and is built with a length.
  screen.spectrumHeight = 16;
  Start("", 20);
  // "01:23", a blank, 7 bars (count 20 - 12 = 8), a blank, the rate.
  std::string expected = "01:23 " + std::string(7, '\x00') + " 128kb";
  EXPECT_EQ(Text(PresetLayout(5)), expected);
  // A four-character time is moved right by one blank, so the bars keep their columns.
  screen.time = "1:02/3:00";
  DrawPlayerScreen(screen);
  EXPECT_EQ(Text(PresetLayout(5)).substr(0, 6), " 1:02 ");
}

// Unknown names and numbers out of range give an empty text, but "Ixy" acts like I00 and gives the
// file name. The two numeric dates differ in order: the day is Friday, 2 April 2004, which ADA
// writes month first and EDA day first.
TEST_F(TemplatesTest, TokenTable) {
  screen.spectrumHeight = 4;
  Start("", 20);
  // Y reads row 2 and Z row 13, here from column 40 up to the B3h character, with the outer blanks
  // dropped.
  ScreenPut(40, 2, "  row two \xB3");
  ScreenPut(40, 13, "thirteen\xB3");
  struct Case {
    const char* token;
    std::string value;
  } cases[] = {
      {"M3U", "7/12"},
      {"MSU", "7"},
      {"IAL", "Artist - Title, Album (1999) [Rock] Comment"},
      {"DIR", "ROCK"},
      {"I01", "Artist"},
      {"I06", "Comment"},
      {"I00", "SONG.MP3"},
      {"Ixy", "SONG.MP3"},
      {"I07", ""},
      {"Y40", "row two"},
      {"Y00", ""},
      {"Z40", "thirteen"},
      {"FTM", "01:23/03:45"},
      {"STM", "01:23"},
      {"CDC", "MP3     "},
      {"BRT", "128kb"},
      {"VLM", "75%"},
      {"BRW", "Second song "},
      {"E00", ""},
      {"E49", ""},
      {"E35", ""},
      {"EQ3", ""},
      {"XYZ", ""},
      {"ADA", "4/02/2004"},
      {"EDA", "2/04/2004"},
      {"DOW", "Friday"},
      {"T24", "12:00.00"},
      {"TIM", "12:00.00pm"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(TokenValue(c.token)), c.value) << c.token;
  // Bars: band tokens with count LcdLength (19 columns), one-line bars with their count.
  EXPECT_EQ(TokenValue("EQ1").len, 19);
  EXPECT_EQ(TokenValue("E41").len, 19);
  EXPECT_EQ(TokenValue("E33").len, 19);
  // A count of 10 gives 9 columns, one less than asked; 99 is capped at 27.
  EXPECT_EQ(TokenValue("E10").len, 9);
  EXPECT_EQ(TokenValue("E99").len, 27);
  // Lit from row 13 down: the four-line band 4 (rows 12 to 16) finds it on its second row.
  EXPECT_EQ(TokenValue("E44").ch[0], 2);
}

// A token needs three characters after the percent sign; a shorter rest disappears from the output
// instead of being shown as typed.
TEST_F(TemplatesTest, ATokenCutShortAtTheEndNamesNothing) {
  Start("");
  EXPECT_EQ(Expand("ab%FN"), "       ab       ");
  EXPECT_EQ(Expand("ab%"), "       ab       ");
}

// LineCenter leaves a text longer than the display whole, while LineFit cuts it to the display
// length.
TEST_F(TemplatesTest, CentringAndFitting) {
  Start("", 20);
  EXPECT_EQ(Text(LineCenter(TsrText("123456789012345"))), "  123456789012345   ");
  EXPECT_EQ(Text(LineCenter(TsrText("123456789012345678901234"))), "123456789012345678901234");
  EXPECT_EQ(Text(LineFit(TsrText("123456789012345678901234"))), "12345678901234567890");
  EXPECT_EQ(Text(LineCenter(TsrText(""))), std::string(20, ' '));
}

// The first shown position of each of `steps` refresh steps.
std::vector<int> Positions(int steps) {
  // The letters are all different, so the first one shown tells the position: A is 1. With 20
  // columns the last position is 25 - 20 + 1 = 6.
  const TsrText text("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
  std::vector<int> p;
  for (int i = 0; i < steps; ++i) p.push_back(LineScroll(1, text).ch[0] - 'A' + 1);
  return p;
}

void ScrollReset(uint8_t delay, uint8_t pause) {
  TsrSettings.ScrollDelay = delay;
  TsrSettings.ScrollPause = pause;
  // Direction 2 at position 1 means the first move finds the text already at its start and turns
  // it round.
  TsrScroll[0] = ScrollState{true, 1, 2, int16_t(pause), 0};
}

TEST_F(TemplatesTest, ScrollingWithDelayTwoAndPauseFour) {
  Start("", 20);
  ScrollReset(2, 4);
  // The text stands at 6 for five moves, the pause of 4 plus one, and at 1 for four moves after
  // coming back.
  std::vector<int> moves = {1, 1, 1, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 2};
  std::vector<int> expected;
  for (int m : moves) expected.insert(expected.end(), {m, m});  // a move every 2 steps
  EXPECT_EQ(Positions(int(expected.size())), expected);
}

TEST_F(TemplatesTest, ScrollingWithPauseOne) {
  Start("", 20);
  // Delays 0 and 1 both move the text at each step.
  for (uint8_t delay : {0, 1}) {
    ScrollReset(delay, 1);
    EXPECT_EQ(Positions(14), (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 1, 2})) << int(delay);
  }
}

TEST_F(TemplatesTest, ScrollingWithPauseZeroWaitsAbout65536MovesAtTheEnd) {
  Start("", 20);
  ScrollReset(1, 0);
  // With delay 1 a step is a move, so 70000 steps cover five moves to the end, a wait of up to
  // 65538 and the turn back; the search loop below relies on that.
  const std::vector<int> p = Positions(70000);
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  int atEnd = 0;
  while (p[size_t(5 + atEnd)] == 6) ++atEnd;
  EXPECT_GE(atEnd, 65536);
  EXPECT_LE(atEnd, 65538);
  EXPECT_EQ(p[size_t(5 + atEnd)], 5);
}

// A text that fits leaves the scroll state untouched, tick included. With scrolling off, a long
// text comes back uncut.
TEST_F(TemplatesTest, ScrollingATextThatFitsChangesNothing) {
  Start("", 20);
  ScrollReset(1, 1);
  const ScrollState before = TsrScroll[0];
  EXPECT_EQ(Text(LineScroll(1, TsrText("short"))), "short");
  EXPECT_EQ(TsrScroll[0].position, before.position);
  EXPECT_EQ(TsrScroll[0].tick, before.tick);
  TsrScroll[0].enabled = false;
  EXPECT_EQ(Text(LineScroll(1, TsrText("ABCDEFGHIJKLMNOPQRSTUVWXY"))), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

// LineAdvance runs before the first expansion, so A, with time 0, is already over. Later A gets
// one step and B four, its time of 3 plus one.
TEST_F(TemplatesTest, AlternativeWithTimeZeroIsSkippedInTheFirstCycle) {
  Start("[Line1]\r\nLineAValue=AAA\r\nLineATime=0\r\nLineBValue=BBB\r\nLineBTime=3\r\n");
  LinesReset();
  std::string shown;
  for (int i = 0; i < 11; ++i) {
    LineAdvance(1);
    // Three letters centred in 16 columns have 6 blanks before them, so index 6 is the first
    // letter.
    shown += Text(LineExpand(1)).substr(6, 1);
  }
  EXPECT_EQ(shown, "BBBBABBBBAB");
}

TEST_F(TemplatesTest, AlternativesTakeTurnsWithTheirScrollFlags) {
  Start("[Line1]\r\nLineAValue=AAA\r\nLineATime=2\r\nLineBValue=BBB\r\nLineBTime=1\r\nLineBScroll=1\r\n");
  LinesReset();
  EXPECT_FALSE(TsrScroll[0].enabled);
  std::string shown;
  for (int i = 0; i < 8; ++i) {
    LineAdvance(1);
    shown += Text(LineExpand(1)).substr(6, 1);
    // The scroll flag has to follow the alternative on show: B sets LineBScroll, A has no scroll
    // setting.
    EXPECT_EQ(TsrScroll[0].enabled, shown.back() == 'B');
  }
  // A for its time 2, then each turn its time plus one step.
  EXPECT_EQ(shown, "AABBAAAB");
}

TEST_F(TemplatesTest, ResetClearsTheDisplayAndRestoresCodes) {
  Start("[Line1]\r\nLineAValue=5\r\n");
  TsrLines[0].count = 1;
  // Stands for a layout chosen while running; the reset must bring back the 5 from the configured
  // text.
  TsrLines[0].alternatives[0].code = 9;
  TsrWriteLine(1, TsrText("something"));
  ListLastSelection = TsrText("old");
  // NumLock is on here, and the reset stores the opposite as last seen, hence the false expected
  // below.
  SetNumLock(true);
  LinesReset();
  EXPECT_EQ(TsrLines[0].alternatives[0].code, 5);
  EXPECT_EQ(TsrLines[0].current, 1);
  EXPECT_EQ(ListLastSelection.len, 0);
  EXPECT_FALSE(LastNumLock);
  EXPECT_EQ(Line(1), std::string(16, ' '));
}

// Both converters must agree on malformed and overflowing input too, so the results are compared
// with each other and not with fixed numbers. The values include both sides of the 32-bit signed
// limit, 2147483647 and 2147483648.
TEST(TsrTextToIntTest, ConvertsAsTheConfigurationReader) {
  for (const char* v : {"40", "  40", "$3F8", "$3f8", "65535", "70000", "-5", "+7", "$10", "5x", " ", "", "-", "$",
                        "$fg", "4294967296", "2147483647", "2147483648", "-2147483648", "$FFFFFFFF", "1 ", "0"}) {
    EXPECT_EQ(TsrTextToInt(TsrText(v)), IniValueToInt(v)) << "'" << v << "'";
  }
}

}  // namespace
