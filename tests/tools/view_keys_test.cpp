// velkview's keys: which button code each key presses, the press the
// receiver makes for a code (irman and x10), and the help rows wrapped to
// the width under the glass.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios/keyboard.h"
#include "tools/velkview/view_keys.h"

namespace {

TEST(ViewKeysTest, KeysAndTheButtonsTheyPress) {
  struct Case {
    const char* what;
    uint8_t scan, character;
    uint16_t code;
  };
  const Case cases[] = {
      {"Up", kScanUp, 0, 0x0101},
      {"Up with E0h", kScanUp, 0xE0, 0x0101},
      {"8", 0x09, '8', 0x0101},
      {"Down", kScanDown, 0, 0x0102},
      {"2", 0x03, '2', 0x0102},
      {"Enter", kScanEnter, 0x0D, 0x0103},
      {"Left", kScanLeft, 0, 0x0104},
      {"-", 0x0C, '-', 0x0104},
      {"Backspace", kScanBackspace, 0x08, 0x0104},
      {"Right", kScanRight, 0, 0x0105},
      // The demo's player map: next and previous song.
      {"n", 0x31, 'n', 0x0105},
      {"p", 0x19, 'p', 0x0106},
      {"0", 0x0B, '0', 0x0130},
      {"5", 0x06, '5', 0x0135},
      {"9", 0x0A, '9', 0x0139},
      {"a letter", 0x1E, 'a', 0},
      {"Home", kScanHome, 0, 0},
      // A character on the arrow's scan code is that character's key.
      {"4 on the keypad", kScanLeft, '4', 0x0134},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewButtonOfKey(c.scan, c.character), c.code) << c.what;
}

TEST(ViewKeysTest, ThePressCarriesTheCodeInItsLastTwoBytes) {
  EXPECT_EQ(ViewPressHex(0x0102, 12), "000000000102");
  EXPECT_EQ(ViewPressHex(0x0139, 12), "000000000139");
  EXPECT_EQ(ViewPressHex(0x0103, 6), "000103");
  EXPECT_EQ(ViewPressHex(0xABCD, 6), "00ABCD");
}

TEST(ViewKeysTest, HelpRowsFitTheirWidthAndKeepEveryWord) {
  for (int width : {8, 18, 24, 42}) {
    std::string joined;
    for (const std::string& row : ViewHelpRows(width)) {
      EXPECT_LE(int(row.size()), width) << row;
      EXPECT_FALSE(row.empty());
      joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_NE(joined.find("q or Esc leaves"), std::string::npos) << joined;
  }
  EXPECT_EQ(ViewWrap("one two three", 8), (std::vector<std::string>{"one two", "three"}));
  // A word longer than a row is cut, not spilt over the edge.
  EXPECT_EQ(ViewWrap("abcdefghijkl x", 8), (std::vector<std::string>{"abcdefgh", "x"}));
  EXPECT_TRUE(ViewWrap("", 10).empty());
}

}  // namespace
