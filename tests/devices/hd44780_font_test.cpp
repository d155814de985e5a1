// The HD44780 ROM patterns, A00 and A02: letters and signs as the data sheet
// draws them, every code each ROM has present with a dark cursor row, A00's
// empty codes blank, the custom codes not in the tables, and the ROM the
// machine settings choose.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/displays/hd44780_font.h"
#include "platform/machine/machine_settings.h"

namespace {

// Rows of dots as the data sheet draws them, top to bottom.
std::vector<uint8_t> Rows(std::initializer_list<const char*> art) {
  std::vector<uint8_t> rows;
  for (const char* r : art) {
    uint8_t bits = 0;
    for (int c = 0; c < 5; ++c)
      if (r[c] == '#') bits = uint8_t(bits | (0x10 >> c));
    rows.push_back(bits);
  }
  while (rows.size() < 8) rows.push_back(0);
  return rows;
}

const std::vector<uint8_t> kH = Rows({"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"});
const std::vector<uint8_t> kI = Rows({"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."});
const std::vector<uint8_t> kYen = Rows({"#...#", ".#.#.", "#####", "..#..", "#####", "..#..", "..#.."});
const std::vector<uint8_t> kBlank = Rows({});

TEST(Hd44780FontTest, PatternsOfTheRom) {
  struct Case {
    uint8_t code;
    std::vector<uint8_t> rows;
  };
  const Case cases[] = {
      {'H', kH},
      {'i', kI},
      {0x5C, kYen},
      {'g', Rows({".....", ".....", ".####", "#...#", ".####", "....#", ".###."})},
      {0x7E, Rows({".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."})},
      {0xDF, Rows({"###..", "#.#..", "###..", ".....", ".....", ".....", "....."})},
      {0xFF, Rows({"#####", "#####", "#####", "#####", "#####", "#####", "#####"})},
      {' ', kBlank},
      {0x10, kBlank},   // the ROM's empty codes
      {0x90, kBlank},
      {0xFE, kBlank},
  };
  for (const Case& c : cases) {
    uint8_t rows[8];
    ASSERT_TRUE(Hd44780FontRows(c.code, rows)) << int(c.code);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8), c.rows) << int(c.code);
  }
}

TEST(Hd44780FontTest, EveryPrintableAsciiHasAPatternWithADarkCursorRow) {
  for (int code = 0x20; code <= 0x7F; ++code) {
    uint8_t rows[8];
    ASSERT_TRUE(Hd44780FontRows(uint8_t(code), rows)) << code;
    EXPECT_EQ(rows[7], 0) << code;
    for (uint8_t r : rows) EXPECT_EQ(r & ~0x1F, 0) << code;
  }
  // Distinct letters stay distinct.
  uint8_t a[8], b[8];
  for (int code = 0x21; code < 0x7F; ++code) {
    ASSERT_TRUE(Hd44780FontRows(uint8_t(code), a));
    ASSERT_TRUE(Hd44780FontRows(uint8_t(code + 1), b));
    EXPECT_NE(std::memcmp(a, b, 8), 0) << code;
  }
}

TEST(Hd44780FontTest, CustomCodesAreNotInTheTables) {
  uint8_t rows[8];
  for (Hd44780Rom rom : {kHd44780RomA00, kHd44780RomA02})
    for (uint8_t code : {uint8_t(0x00), uint8_t(0x07), uint8_t(0x0F)}) {
      std::memset(rows, 0xAA, sizeof rows);
      EXPECT_FALSE(Hd44780FontRowsOf(rom, code, rows)) << int(code);
      EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8), kBlank) << int(code);
    }
}

// Every code 10h-FFh has a pattern in both ROMs (no outlined box in a
// picture): lit dots only in the five columns, the cursor row dark; every
// code A00 draws and every A02 code but the blank lights a dot.
TEST(Hd44780FontTest, EveryCodeOfBothRomsHasItsOwnPattern) {
  for (Hd44780Rom rom : {kHd44780RomA00, kHd44780RomA02}) {
    for (int code = 0x10; code < 0x100; ++code) {
      uint8_t rows[8];
      ASSERT_TRUE(Hd44780FontRowsOf(rom, uint8_t(code), rows)) << int(rom) << " " << code;
      EXPECT_EQ(rows[7], 0) << code;
      for (uint8_t r : rows) EXPECT_EQ(r & ~0x1F, 0) << code;
      const std::vector<uint8_t> pattern(rows, rows + 8);
      const bool blank = pattern == kBlank;
      const bool romBlank = code == 0x20 || (rom == kHd44780RomA00 && ((code >= 0x10 && code < 0x20) ||
                                                                       (code >= 0x80 && code <= 0xA0) || code == 0xFE));
      EXPECT_EQ(blank, romBlank) << int(rom) << " " << code;
    }
  }
}

// The letters the display front's tables put on the glass for code page
// 437's accented letters, in each ROM.
TEST(Hd44780FontTest, TheAccentedLettersOfEachRom) {
  const std::vector<uint8_t> aUmlaut = Rows({".#.#.", ".....", ".###.", "....#", ".####", "#...#", ".####"});
  const std::vector<uint8_t> oUmlaut = Rows({".#.#.", ".....", ".###.", "#...#", "#...#", "#...#", ".###."});
  struct Case {
    Hd44780Rom rom;
    uint8_t code;
    std::vector<uint8_t> rows;
  } cases[] = {
      {kHd44780RomA00, 0xE1, aUmlaut},
      {kHd44780RomA00, 0xEF, oUmlaut},
      {kHd44780RomA00, 0xF5, Rows({".#.#.", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"})},
      {kHd44780RomA00, 0xEE, Rows({".###.", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"})},
      {kHd44780RomA00, 0xE2, Rows({".....", ".###.", "#...#", "####.", "#...#", "####.", "#...."})},   // beta for sharp s
      {kHd44780RomA02, 0xE4, aUmlaut},
      {kHd44780RomA02, 0xF6, oUmlaut},
      {kHd44780RomA02, 0xDF, Rows({"..##.", ".#..#", ".#..#", ".###.", ".#..#", ".#..#", "#.##."})},
      {kHd44780RomA02, 0xE9, Rows({"...#.", "..#..", ".###.", "#...#", "#####", "#....", ".###."})},
      {kHd44780RomA02, 0xD6, Rows({".#.#.", ".###.", "#...#", "#...#", "#...#", "#...#", ".###."})},
      {kHd44780RomA02, 0x5C, Rows({".....", "#....", ".#...", "..#..", "...#.", "....#", "....."})},
      {kHd44780RomA02, 'H', kH},   // ASCII as A00 draws it
  };
  for (const Case& c : cases) {
    uint8_t rows[8];
    ASSERT_TRUE(Hd44780FontRowsOf(c.rom, c.code, rows)) << int(c.code);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8), c.rows) << int(c.rom) << " " << int(c.code);
  }
}

// A02's accented capitals are kept to 7 rows without becoming their small
// letters.
TEST(Hd44780FontTest, A02sCapitalsStayApartFromTheirSmallLetters) {
  for (int capital = 0xC0; capital <= 0xDE; ++capital) {
    if (capital == 0xD7) continue;   // the multiplication sign and the division sign
    uint8_t big[8], small[8];
    ASSERT_TRUE(Hd44780FontRowsOf(kHd44780RomA02, uint8_t(capital), big));
    ASSERT_TRUE(Hd44780FontRowsOf(kHd44780RomA02, uint8_t(capital + 0x20), small));
    EXPECT_NE(std::memcmp(big, small, 8), 0) << capital;
  }
}

TEST(Hd44780FontTest, TheRomInUseIsVelkLcdRoms) {
  MachineSettingsRecord& s = MachineSettings();
  const std::string kept = s.lcdRom;
  uint8_t rows[8], a00[8], a02[8];
  ASSERT_TRUE(Hd44780FontRowsOf(kHd44780RomA00, 0x5C, a00));
  ASSERT_TRUE(Hd44780FontRowsOf(kHd44780RomA02, 0x5C, a02));
  s.lcdRom = "A02";
  ASSERT_TRUE(Hd44780FontRows(0x5C, rows));
  EXPECT_EQ(std::memcmp(rows, a02, 8), 0);
  s.lcdRom = "";
  ASSERT_TRUE(Hd44780FontRows(0x5C, rows));
  EXPECT_EQ(std::memcmp(rows, a00, 8), 0);
  EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8), kYen);
  s.lcdRom = kept;
}

}  // namespace
