// The HD44780 ROM A00 patterns: letters and signs as the data sheet draws
// them, every printable ASCII code present with a dark cursor row, the ROM's
// empty codes blank, the custom codes and missing patterns not in the table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/displays/hd44780_font.h"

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

TEST(Hd44780FontTest, CustomCodesAndMissingPatternsAreNotInTheTable) {
  uint8_t rows[8];
  for (uint8_t code : {uint8_t(0x00), uint8_t(0x07), uint8_t(0x0F), uint8_t(0xB1)}) {
    std::memset(rows, 0xAA, sizeof rows);
    EXPECT_FALSE(Hd44780FontRows(code, rows)) << int(code);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 8), kBlank) << int(code);
  }
}

}  // namespace
