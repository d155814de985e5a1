// The HD44780 ROM A00 as Unicode: the codes where it differs from ASCII and
// code page 437, the empty codes and the custom characters.
#include <gtest/gtest.h>

#include <ostream>

#include "devices/displays/hd44780_rom.h"

namespace {

struct RomCase {
  uint8_t code;
  char32_t shown;
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << "code " << int(c.code); }

class Hd44780RomTest : public ::testing::TestWithParam<RomCase> {};

TEST_P(Hd44780RomTest, ShowsTheRomsCharacter) {
  EXPECT_EQ(uint32_t(Hd44780RomToUnicode(GetParam().code)), uint32_t(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Hd44780RomTest,
    ::testing::Values(RomCase{0x20, U' '}, RomCase{0x41, U'A'}, RomCase{0x7D, U'}'},
                      RomCase{0x5C, U'\u00A5'},                             // yen, not backslash
                      RomCase{0x7E, U'\u2192'}, RomCase{0x7F, U'\u2190'},   // arrows
                      RomCase{0x00, U'\u24EA'}, RomCase{0x01, U'\u2460'},   // custom 0 and 1
                      RomCase{0x07, U'\u2466'}, RomCase{0x08, U'\u24EA'},   // custom 7; 8 is 0's twin
                      RomCase{0x10, U' '}, RomCase{0x80, U' '}, RomCase{0xA0, U' '},  // empty codes
                      RomCase{0xA1, U'\uFF61'}, RomCase{0xB1, U'\uFF71'}, RomCase{0xDF, U'\uFF9F'},
                      RomCase{0xE0, U'\u03B1'}, RomCase{0xE4, U'\u03BC'}, RomCase{0xF4, U'\u03A9'},
                      RomCase{0xFD, U'\u00F7'}, RomCase{0xFE, U' '}, RomCase{0xFF, U'\u2588'}),
    [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(Hd44780RomUtf8, EncodesEveryLength) {
  EXPECT_EQ(Hd44780RomToUtf8('A'), "A");
  EXPECT_EQ(Hd44780RomToUtf8(0x5C), "\u00A5");
  EXPECT_EQ(Hd44780RomToUtf8(0xB1), "\uFF71");
  EXPECT_EQ(Utf8OfCodePoint(U'\U0001F600'), "\U0001F600");
}

}  // namespace
