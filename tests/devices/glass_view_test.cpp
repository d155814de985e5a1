// The live view of the display: a known glass drawn as the rows a user sees
// on the terminal, and where the display goes beside the PC screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/displays/glass_view.h"

namespace {

constexpr uint8_t kStar[8] = {0, 4, 14, 31, 14, 4, 0, 0};
constexpr uint8_t kNote[8] = {2, 3, 2, 2, 2, 14, 30, 12};
constexpr uint8_t kFull[8] = {31, 31, 31, 31, 31, 31, 31, 31};

void SetLine(GlassRecord& g, int line, const std::vector<uint8_t>& codes) {
  std::memset(g.codes[line - 1], ' ', sizeof g.codes[line - 1]);
  std::memcpy(g.codes[line - 1], codes.data(), codes.size());
}

// A 2x16 glass: text, two custom characters (one also through its twin
// code), a yen sign and an arrow, katakana, Greek, the full block, an empty
// ROM code, a kanji, and the cursor on the L.
GlassRecord KnownGlass() {
  GlassRecord g;
  g.label = "HD44780 2x16";
  g.lines = 2;
  g.columns = 16;
  SetLine(g, 1, {'V', 'E', 'L', 'K', ' ', 0x00, 0x01, ' ', 0x5C, '1', '0', '0', 0x7E});
  SetLine(g, 2, {0xB1, 0xE4, 0xDF, 0xF4, 0xFF, 0x09, 0x80, 0xFA, 0x10, 0x7F, 'a'});
  std::memcpy(g.custom[0][0], kStar, 8);
  std::memcpy(g.custom[0][1], kNote, 8);
  g.cursorLine = 1;
  g.cursorColumn = 3;
  return g;
}

TEST(GlassViewTest, AKnownGlassIsDrawnAsTheUserSeesIt) {
  GlassRecord g = KnownGlass();
  g.cursorOn = true;
  const std::vector<std::string> expected = {
      "┌─HD44780 2x16───┐",
      "│VEL̲K ⠿⣼ ¥100→   │",
      "│ｱμﾟΩ█⣼ ▯ ←a     │",
      "└────────────────┘",
  };
  EXPECT_EQ(GlassRender(g), expected);
}

TEST(GlassViewTest, TheBlinkingCursorIsAFullBlockInItsOnPhaseOnly) {
  GlassRecord g = KnownGlass();
  g.blinkOn = true;
  g.blinkPhase = true;
  EXPECT_EQ(GlassRender(g)[1], "│VE█K ⠿⣼ ¥100→   │");
  g.blinkPhase = false;
  EXPECT_EQ(GlassRender(g)[1], "│VELK ⠿⣼ ¥100→   │");
  // Both cursors: the underline shows between the blinks.
  g.cursorOn = true;
  EXPECT_EQ(GlassRender(g)[1], "│VEL̲K ⠿⣼ ¥100→   │");
  g.blinkPhase = true;
  EXPECT_EQ(GlassRender(g)[1], "│VE█K ⠿⣼ ¥100→   │");
}

TEST(GlassViewTest, TheBlinkFollowsTheControllersRate) {
  struct Case {
    uint64_t ms;
    bool lit;
  } cases[] = {{0, true}, {409, true}, {410, false}, {819, false}, {820, true}, {1228, true}, {1229, false}};
  for (const Case& c : cases) EXPECT_EQ(GlassBlinkPhase(c.ms), c.lit) << c.ms;
}

TEST(GlassViewTest, NoCursorWithoutAPositionOnTheGlass) {
  GlassRecord g = KnownGlass();
  g.cursorOn = true;
  g.blinkOn = true;
  g.blinkPhase = true;
  g.cursorLine = 3;   // past the last line
  EXPECT_EQ(GlassRender(g)[1], "│VELK ⠿⣼ ¥100→   │");
  g.cursorLine = 0;
  EXPECT_EQ(GlassRender(g)[1], "│VELK ⠿⣼ ¥100→   │");
}

// Pixel rows to one Braille cell: pixel row pairs to dot rows, the left two
// pixels to the left dots, the right two to the right dots, the middle one
// to both.
TEST(GlassViewTest, CustomCharactersKeepTheirShape) {
  struct Case {
    uint8_t rows[8];
    char32_t cell;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, U'⠀'},
      {{31, 31, 31, 31, 31, 31, 31, 31}, U'⣿'},
      {{0, 0, 0, 0, 0, 0, 0, 31}, U'⣀'},             // the bar set's bottom row
      {{0, 0, 0, 0, 31, 31, 31, 31}, U'⣤'},          // its lower half
      {{0, 0, 0, 4, 0, 0, 0, 0}, U'⠒'},              // the smallest star: the middle pixel
      {{16, 16, 16, 16, 16, 16, 16, 16}, U'⡇'},      // left pixel only
      {{1, 0, 0, 0, 0, 0, 0, 1}, U'⢈'},              // right pixel, top and bottom
      {{2, 3, 2, 2, 2, 14, 30, 12}, U'⣼'},           // the note
      {{0, 16, 24, 28, 28, 30, 30, 31}, U'⣷'},       // the logo's lower-left triangle
  };
  for (const Case& c : cases) EXPECT_EQ(uint32_t(GlassCustomCell(c.rows)), uint32_t(c.cell)) << int(c.rows[7]);
}

TEST(GlassViewTest, TheRomIsNotCodePage437) {
  struct Case {
    uint8_t code;
    char32_t shown;
  } cases[] = {
      {0x20, U' '},  {0x41, U'A'},  {0x5C, U'¥'},  {0x7D, U'}'},  {0x7E, U'→'},
      {0x7F, U'←'},  {0x10, U' '},  {0x1F, U' '},  {0x80, U' '},  {0x9F, U' '},
      {0xA0, U' '},  {0xA1, U'｡'},  {0xB1, U'ｱ'},  {0xDD, U'ﾝ'},  {0xDF, U'ﾟ'},
      {0xE0, U'α'},  {0xE1, U'ä'},  {0xE2, U'β'},  {0xE4, U'μ'},  {0xEF, U'ö'},
      {0xF3, U'∞'},  {0xF4, U'Ω'},  {0xF5, U'ü'},  {0xF6, U'Σ'},  {0xF7, U'π'},
      {0xFA, U'千'}, {0xFD, U'÷'},  {0xFE, U' '},  {0xFF, U'█'},
  };
  for (const Case& c : cases) EXPECT_EQ(uint32_t(GlassRomToUnicode(c.code)), uint32_t(c.shown)) << int(c.code);
}

TEST(GlassViewTest, LinesThreeAndFourOfA4x40UseTheSecondControllersSet) {
  GlassRecord g;
  g.label = "HD44780 4x40";
  g.lines = 4;
  g.columns = 40;
  for (int line = 1; line <= 4; ++line) SetLine(g, line, {0x00});
  std::memcpy(g.custom[1][0], kFull, 8);
  g.secondSet = true;
  const std::vector<std::string> rows = GlassRender(g);
  ASSERT_EQ(rows.size(), 6u);
  const std::string blanks(39, ' ');
  EXPECT_EQ(rows[1], "│⠀" + blanks + "│");
  EXPECT_EQ(rows[2], "│⠀" + blanks + "│");
  EXPECT_EQ(rows[3], "│⣿" + blanks + "│");
  EXPECT_EQ(rows[4], "│⣿" + blanks + "│");
}

TEST(GlassViewTest, ALabelLongerThanTheTopEdgeIsCut) {
  GlassRecord g;
  g.label = "HD44780 1x8";
  g.lines = 1;
  g.columns = 8;
  SetLine(g, 1, {'1', '2', '3', '4', '5', '6', '7', '8'});
  const std::vector<std::string> expected = {"┌─HD44780┐", "│12345678│", "└────────┘"};
  EXPECT_EQ(GlassRender(g), expected);
}

TEST(GlassViewTest, TheDisplayGoesBesideOrBelowThePcScreenOrFirst) {
  struct Case {
    uint16_t termColumns, termRows, width, height;
    GlassPlace place;
    uint16_t glassRow, glassColumn, screenRow, screenRows, screenColumns;
  } cases[] = {
      // A 4x20 glass is 22x6 framed: beside needs 103x25, below 80x31.
      {103, 25, 22, 6, kGlassBeside, 1, 82, 1, 25, 80},
      {200, 60, 22, 6, kGlassBeside, 1, 82, 1, 25, 80},
      {102, 31, 22, 6, kGlassBelow, 26, 1, 1, 25, 80},
      {80, 31, 22, 6, kGlassBelow, 26, 1, 1, 25, 80},
      {80, 32, 22, 6, kGlassBelow, 26, 1, 1, 25, 80},
      {102, 30, 22, 6, kGlassAlone, 2, 1, 8, 23, 80},
      {80, 24, 22, 6, kGlassAlone, 2, 1, 8, 17, 80},
      {79, 40, 22, 6, kGlassAlone, 2, 1, 8, 25, 79},
      {20, 5, 22, 6, kGlassAlone, 2, 1, 8, 0, 20},
      // A 4x40 glass is 42x6.
      {123, 25, 42, 6, kGlassBeside, 1, 82, 1, 25, 80},
      {122, 31, 42, 6, kGlassBelow, 26, 1, 1, 25, 80},
  };
  for (const Case& c : cases) {
    const GlassLayout l = GlassFit(c.termColumns, c.termRows, c.width, c.height);
    SCOPED_TRACE(std::to_string(c.termColumns) + "x" + std::to_string(c.termRows));
    EXPECT_EQ(l.place, c.place);
    EXPECT_EQ(l.glassRow, c.glassRow);
    EXPECT_EQ(l.glassColumn, c.glassColumn);
    EXPECT_EQ(l.screenRow, c.screenRow);
    EXPECT_EQ(l.screenColumn, 1);
    EXPECT_EQ(l.screenRows, c.screenRows);
    EXPECT_EQ(l.screenColumns, c.screenColumns);
    EXPECT_EQ(l.notice.empty(), c.place != kGlassAlone);
    EXPECT_LE(l.notice.size(), c.termColumns);
  }
}

TEST(GlassViewTest, TheNoticeSaysWhatSizeWouldFit) {
  EXPECT_EQ(GlassFit(100, 24, 22, 6).notice,
            "Terminal 100x24 is too small for the display and the PC screen (103x25 or 80x31)");
  EXPECT_EQ(GlassFit(20, 5, 22, 6).notice, "Terminal 20x5 is too");
}

}  // namespace
