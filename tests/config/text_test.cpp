// The pure text operations: centring over a width, blanks, numbers, case,
// trimming and removing a character.
#include "config/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CentreCase {
  size_t width;
  std::string text, centred, inLine;
};

TEST(TextOperations, CentreTextAndCentreInLine) {
  // "abc" in 16 leaves 13 blanks: CentreText puts 6 before and 7 after, while CentreInLine puts 6
  // on both sides and returns 15 characters. With 3 blanks around "ab", CentreText has the larger
  // half in front. A text wider than the width comes back uncut.
  const CentreCase cases[] = {
      {20, "123456789012", "    123456789012    ", "    123456789012    "},
      {16, "abc", "      abc       ", "      abc      "},  // odd margin: one shorter
      {5, "ab", "  ab ", " ab "},
      {16, "", std::string(16, ' '), std::string(16, ' ')},
      {16, "exactly16chars!!", "exactly16chars!!", "exactly16chars!!"},
      {16, "a text longer than the line", "a text longer than the line", "a text longer than the line"},
      {0, "x", "x", "x"},
  };
  for (const CentreCase& c : cases) {
    EXPECT_EQ(CentreText(c.text, c.width), c.centred) << c.text;
    EXPECT_EQ(CentreInLine(c.text, c.width), c.inLine) << c.text;
  }
}

TEST(TextOperations, SmallOperations) {
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(255).size(), 255u);
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(IntToText(300), "300");
  // Written as a subtraction because 2147483648 does not fit an int; this value has no positive
  // counterpart either.
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  // The backquote and brace stand just outside a to z, and \x84 lies above ASCII: all three stay
  // unchanged.
  EXPECT_EQ(UpperCase("aBz{`\x84 9"), "ABZ{`\x84 9");
  EXPECT_EQ(TrimLeft("  a b "), "a b ");
  EXPECT_EQ(TrimLeft("   "), "");
  EXPECT_EQ(RemoveChar("-a-b--c-", '-'), "abc");
  EXPECT_EQ(RemoveChar("abc", 'x'), "abc");
}

}  // namespace
