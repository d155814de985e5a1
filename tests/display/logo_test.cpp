// Custom-character sets and the start-up logo on the emulated display.
#include <gtest/gtest.h>

#include "devices/board/device_area.h"
#include "devices/displays/hd44780.h"
#include "display/lcd.h"
#include "display/logo.h"
#include "tests/support/display_fixture.h"

namespace {

// The string is built from a pointer range, not as a C string, so blank rows (0) are kept and all
// eight rows are compared.
std::string GlassChar(uint8_t n, uint8_t controller = 0) {
  uint8_t rows[8];
  Hd44780CustomChar(n, rows, controller);
  return std::string(rows, rows + 8);
}

std::string Rows(const uint8_t r[8]) { return std::string(r, r + 8); }

class LogoTest : public DisplayTest {
 protected:
  void Open(int lines, int length) {
    LcdPanelConfig p;
    p.lines = lines;
    p.length = length;
    // Only a 4x40 has a second controller, which needs an enable pin of its own, here 17.
    p.e2 = lines == 4 && length == 40 ? 17 : 0;
    Start(p);
    LcdLoadConfig();
    LcdInit();
    LcdClear();
  }
};

// Each loader re-initialises and clears the display and defines all eight
// characters (on both controllers of a 4x40).
TEST_F(LogoTest, LoadingASetDefinesItAndClears) {
  Open(4, 40);
  // Bar n lights all five dots (31) in rows n to 7: bar 0 is a full block, bar 7 just the bottom
  // row.
  std::string bars[8];
  for (int n = 0; n < 8; ++n)
    for (int r = 0; r < 8; ++r) bars[n].push_back(char(r >= n ? 31 : 0));
  struct Case {
    void (*load)();
    std::string rows[8];
  };
  Case sets[3] = {{LcdLoadLogoChars, {}}, {LcdLoadSparkleChars, {}}, {LcdLoadBarChars, {}}};
  for (int n = 0; n < 8; ++n) {
    sets[0].rows[n] = Rows(kExpectedLogoRows[n]);
    sets[1].rows[n] = Rows(kExpectedSparkleRows[n]);
    sets[2].rows[n] = bars[n];
  }
  for (const Case& c : sets) {
    LcdWriteLine(1, "old text");
    LcdWriteLine(3, "more old text");
    c.load();
    for (uint8_t line = 1; line <= 4; ++line) EXPECT_EQ(pc.DisplayLine(line), std::string(40, ' '));
    for (uint8_t n = 0; n < 8; ++n) {
      EXPECT_EQ(GlassChar(n, 0), c.rows[n]) << int(n);
      EXPECT_EQ(GlassChar(n, 1), c.rows[n]) << int(n);
    }
  }
  EXPECT_EQ(bars[0], std::string(8, char(31)));
  EXPECT_EQ(bars[7], std::string(7, char(0)) + char(31));
}

// What the two text lines of the logo screen hold, from column 1.
const std::string kTextLine = std::string("\x07 Audio Player \x07");
// Both texts fill 16 cells: note, blank, 12 characters, blank, note. The note is custom character
// 7.
const std::string kVersionLine = std::string("\x07 v1.49b 04/02 \x07");

// The large letters: only logo glyphs, within columns 1 to 16 (13 to 28 on a
// 40-column display).
void ExpectLogoCells(const std::string& line, size_t left) {
  ASSERT_GE(line.size(), left + 16);
  // Without this a wholly blank line would pass, since the loop below allows blanks everywhere.
  EXPECT_NE(line.substr(left, 16), std::string(16, ' '));
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t c = uint8_t(line[i]);
    const bool inArea = i >= left && i < left + 16;
    // Custom character 7 is refused here because it is the note of the text lines, not a part of
    // the letters.
    EXPECT_TRUE(c == ' ' || (inArea && (c == 255 || c <= 6))) << "column " << i + 1 << " holds " << int(c);
  }
}

struct Geometry {
  int lines, length;
};

void PrintTo(const Geometry& g, std::ostream* os) { *os << g.lines << "x" << g.length; }

class LogoScreenTest : public LogoTest, public ::testing::WithParamInterface<Geometry> {};

TEST_P(LogoScreenTest, LogoAndTextLandWhereTheyBelong) {
  const Geometry g = GetParam();
  Open(g.lines, g.length);
  // Turned on first, so the checks after the call show that LcdShowLogo mirrors nothing and leaves
  // the mirror off.
  ScreenEcho = true;
  LcdShowLogo();
  EXPECT_FALSE(ScreenEcho);
  EXPECT_EQ(pc.ScreenRow(1), std::string(80, ' '));  // nothing mirrored

  // Centres the 16 cells on 40 columns: (40 - 16) / 2 = 12. Displays of 16 and 20 columns start at
  // column 1.
  const size_t shift = g.length > 20 ? 12 : 0;
  auto at = [&](const std::string& s) { return Padded(std::string(shift, ' ') + s, size_t(g.length)); };
  const uint8_t text = g.lines < 3 ? 1 : 3;
  if (g.lines >= 3) {
    // The logo stays above the text.
    ExpectLogoCells(pc.DisplayLine(1), shift);
    ExpectLogoCells(pc.DisplayLine(2), shift);
  }
  EXPECT_EQ(pc.DisplayLine(text), at(kTextLine));
  EXPECT_EQ(pc.DisplayLine(uint8_t(text + 1)), at(kVersionLine));
  for (uint8_t n = 0; n < 8; ++n) EXPECT_EQ(GlassChar(n), Rows(kExpectedLogoRows[n]));

  // The cursor is left after the second note, hidden.
  const bool second = g.lines == 4 && g.length == 40;
  const uint8_t lineOffset = text + 1 == 2 || second ? 0x40 : uint8_t(0x40 + g.length);
  EXPECT_EQ(Hd44780Controller(second ? 1 : 0).addr, uint8_t(lineOffset + 15 + shift));
  uint8_t l, c;
  bool b;
  EXPECT_FALSE(Hd44780Cursor(l, c, b));
}

INSTANTIATE_TEST_SUITE_P(Displays, LogoScreenTest,
                         ::testing::Values(Geometry{2, 16}, Geometry{2, 20}, Geometry{2, 40}, Geometry{4, 20},
                                           Geometry{4, 40}));

TEST_F(LogoTest, CellsBeyondTheLogoAreaAreNotDrawn) {
  Open(2, 20);
  // Column 17 is dropped even though this display has 20 columns; column 16 is the last one drawn.
  LcdPlaceCell(0, 17, 1, 'X');
  LcdPlaceCell(0, 16, 1, 'Y');
  EXPECT_EQ(pc.DisplayLine(1), Padded(std::string(15, ' ') + "Y", 20));
}

}  // namespace
