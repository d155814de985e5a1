// The HD44780 ROMs A00 and A02 as Unicode: the codes where they differ from
// ASCII and code page 437, A00's empty codes, the custom characters, and the
// ROM the machine settings choose.
#include <gtest/gtest.h>

#include <ostream>

#include "devices/displays/hd44780_rom.h"
#include "platform/machine/machine_settings.h"

namespace {

// Checks which Unicode character each of the two display ROMs gives for a panel byte, and how that
// character becomes UTF-8. Two tables of code and expected character run through
// Hd44780RomToUnicode, one without a ROM argument and one naming A02. The later tests choose the
// ROM by the lcdRom setting or parse its name. That setting belongs to the shared machine record,
// so a test that changes it has to put it back.
struct RomCase {
  uint8_t code;
  char32_t shown;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. The int cast
// matters: a uint8_t would be streamed as a raw character.
void PrintTo(const RomCase& c, std::ostream* os) { *os << "code " << int(c.code); }

class Hd44780RomTest : public ::testing::TestWithParam<RomCase> {};

TEST_P(Hd44780RomTest, ShowsTheRomsCharacter) {
  // Compared as integers, so a failure reports code point numbers.
  EXPECT_EQ(uint32_t(Hd44780RomToUnicode(GetParam().code)), uint32_t(GetParam().shown));
}

// The suffix is the code in decimal, 0x5C giving Code92. Test names must be unique, so a code may
// stand in this table only once.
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

// One, two and three bytes come from ROM codes: 41h, then C2 A5, then EF BD B1. The yen and
// katakana expectations hold only while the setting selects A00.
TEST(Hd44780RomUtf8, EncodesEveryLength) {
  EXPECT_EQ(Hd44780RomToUtf8('A'), "A");
  EXPECT_EQ(Hd44780RomToUtf8(0x5C), "\u00A5");
  EXPECT_EQ(Hd44780RomToUtf8(0xB1), "\uFF71");
  // A four-byte sequence needs a code point above U+FFFF, so this goes to the encoder directly
  // rather than through a ROM code.
  EXPECT_EQ(Utf8OfCodePoint(U'\U0001F600'), "\U0001F600");
}

class Hd44780RomA02Test : public ::testing::TestWithParam<RomCase> {};

TEST_P(Hd44780RomA02Test, ShowsTheRomsCharacter) {
  EXPECT_EQ(uint32_t(Hd44780RomToUnicode(GetParam().code, kHd44780RomA02)), uint32_t(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Hd44780RomA02Test,
    ::testing::Values(RomCase{0x20, U' '}, RomCase{0x41, U'A'}, RomCase{0x5C, U'\\'},   // backslash, not yen
                      RomCase{0x7E, U'~'}, RomCase{0x7F, U'\u2302'},                      // tilde, house
                      RomCase{0x00, U'\u24EA'}, RomCase{0x0F, U'\u2466'},                // custom 0 and 7's twin
                      RomCase{0x10, U'\u25B6'}, RomCase{0x16, U'\u25CF'}, RomCase{0x1A, U'\u2192'},
                      RomCase{0x1C, U'\u2264'}, RomCase{0x1F, U'\u25BC'},
                      RomCase{0x80, U'\u0411'}, RomCase{0x8F, U'\u042D'},                // Cyrillic
                      RomCase{0x90, U'\u03B1'}, RomCase{0x91, U'\u266A'}, RomCase{0x98, U'\u237E'},
                      RomCase{0x9D, U'\u2665'}, RomCase{0xA0, U'\u2016'}, RomCase{0xA8, U'\u0192'},
                      RomCase{0xAC, U'\u042E'}, RomCase{0xB0, U'\u00B0'}, RomCase{0xB4, U'\u20A7'},
                      RomCase{0xB5, U'\u00B5'}, RomCase{0xB8, U'\u03C9'}, RomCase{0xBF, U'\u00BF'},
                      RomCase{0xC4, U'\u00C4'}, RomCase{0xD8, U'\u03A6'}, RomCase{0xDF, U'\u00DF'},
                      RomCase{0xE9, U'\u00E9'}, RomCase{0xF6, U'\u00F6'}, RomCase{0xF7, U'\u00F7'},
                      RomCase{0xFF, U'\u00FF'}),
    [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(Hd44780RomA02, EveryCodeIsOneColumnWideAndNoneIsEmpty) {
  // Starts after 20h, which is rightly a space. The counter is an int because a uint8_t would wrap
  // at 255 and never end the loop.
  for (int code = 0x21; code < 0x100; ++code) {
    const char32_t c = Hd44780RomToUnicode(uint8_t(code), kHd44780RomA02);
    EXPECT_NE(uint32_t(c), uint32_t(U' ')) << code;
    EXPECT_LT(uint32_t(c), 0x2E80u) << code;   // no East Asian wide form: the live view's frame stays straight
  }
}

TEST(Hd44780RomChoice, VelkLcdRomChoosesTheRomOfTheDumpsAndTheView) {
  MachineSettingsRecord& s = MachineSettings();
  // A copy, since s refers to the live record that the lines below overwrite.
  const std::string kept = s.lcdRom;
  struct Case {
    const char* value;
    Hd44780Rom rom;
  } cases[] = {{"", kHd44780RomA00}, {"A00", kHd44780RomA00}, {"a02", kHd44780RomA02}, {"A02", kHd44780RomA02},
               {"nonsense", kHd44780RomA00}};
  for (const Case& c : cases) {
    s.lcdRom = c.value;
    EXPECT_EQ(Hd44780RomInUse(), c.rom) << c.value;
  }
  s.lcdRom = "A02";
  EXPECT_EQ(Hd44780RomToUtf8(0xDF), "\u00DF");
  std::string bytes, utf8;
  // The literal is split because a hex escape takes in every hex digit after it, and the "e" would
  // become part of \xDF.
  Hd44780RomDumpLine("Stra\xDF" "e \x01", bytes, utf8);
  EXPECT_EQ(utf8, "Stra\u00DFe \u2460\n");
  s.lcdRom = "A00";
  EXPECT_EQ(Hd44780RomToUtf8(0xDF), "\uFF9F");
  // Emptied so the next comparison sees the second line alone; bytes is never compared here.
  utf8.clear();
  Hd44780RomDumpLine("Stra\xE2" "e \x01", bytes, utf8);
  EXPECT_EQ(utf8, "Stra\u03B2e \u2460\n");
  s.lcdRom = kept;
}

TEST(Hd44780RomChoice, NamesInAnyCase) {
  // Starts as A02 so that finding A00 after the empty name proves the call wrote it.
  Hd44780Rom rom = kHd44780RomA02;
  EXPECT_TRUE(Hd44780RomFromName("", rom));
  EXPECT_EQ(rom, kHd44780RomA00);
  EXPECT_TRUE(Hd44780RomFromName("a02", rom));
  EXPECT_EQ(rom, kHd44780RomA02);
  // Parsing refuses an unknown name, whereas Hd44780RomInUse falls back to A00 for one.
  for (const char* bad : {"A01", "A0", "A002", "raw", " A00"}) EXPECT_FALSE(Hd44780RomFromName(bad, rom)) << bad;
}

}  // namespace
