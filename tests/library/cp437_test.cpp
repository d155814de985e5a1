// UTF-8, UTF-16, Latin-1 and Windows-1252 tag texts into code page 437, and
// the UTF-8 check of ID3v1 tags.
#include <gtest/gtest.h>

#include <string>

#include "library/cp437.h"

namespace {

std::string Utf8Of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s.push_back(char(cp));
  } else if (cp < 0x800) {
    s.push_back(char(0xC0 | (cp >> 6)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(char(0xE0 | (cp >> 12)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (cp >> 18)));
    s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  }
  return s;
}

TEST(Cp437Test, CharactersAndFolds) {
  struct Case {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"Plain ASCII 123 !~", "Plain ASCII 123 !~"},
      {"\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB", "\x82\x8A\x88\x89"},   // e with accents: all in the page
      {"\xC3\x9F", "\xE1"},                                          // sharp s
      {"\xCE\xB2", "\xE1"},                                          // beta shares the code
      {"\xC3\x83\xC3\x95\xC3\xB8\xC3\x98", "AOoO"},                  // no code: folded
      {"\xC5\x92uvre \xC3\x86on", "OEuvre \x92on"},                 // OE folds, AE is in the page
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xA2" "dz"},                   // Lodz
      {"\xC8\x98tefan", "Stefan"},                                   // S with comma below
      {"\xE2\x80\x98" "a\xE2\x80\x99 \xE2\x80\x9C" "b\xE2\x80\x9D", "'a' \"b\""},
      {"a\xE2\x80\x93" "b\xE2\x80\x94" "c", "a-b-c"},
      {"wait\xE2\x80\xA6", "wait..."},
      {"e\xCC\x81", "e"},                                           // combining acute dropped
      {"1\xC2\xA0" "2", "1 2"},                                      // no-break space is a blank, not FFh
      {"\xC2\xB0\xC2\xB1\xC2\xBD", "\xF8\xF1\xAB"},
      {"\xE2\x82\xAC" "5", "EUR5"},
      {"\xD0\x96\xE4\xB8\xAD\xF0\x9F\x98\x80", "???"},               // Cyrillic, CJK, emoji
      {"a\tb\rc\x01" "d\x7F", "a b c d "},                           // controls become blanks
      {"\xEF\xBB\xBFtitle", "title"},                                // byte order mark dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8, 255), c.cp437) << c.utf8;
}

TEST(Cp437Test, BytesThatAreNoUtf8AreWindows1252) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Caf\xE9", "Caf\x82"},                 // Latin-1 e acute
      {"\x93" "Hi\x94", "\"Hi\""},            // Windows-1252 quotes
      {"\x96", "-"},
      {"\x81", "?"},                          // no character there
      {"\xC3", "A"},                          // a cut sequence: A tilde alone
      {"\xC0\xAF", "A-"},                     // overlong slash: two Latin-1 bytes
      {"\xED\xA0\x80", "\xA1 EUR"},           // a surrogate: three bytes
      {"\xF4\x90\x80\x80", "\x93?EUREUR"},    // beyond U+10FFFF: o circumflex, ...
      {"\xE2\x80", "\x83" "EUR"},             // cut three-byte sequence: a circumflex, euro
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.in, 255), c.out) << c.in;
}

TEST(Cp437Test, EveryCodeOfTheUpperHalfComesBack) {
  // Each code 80h..FEh from its character; FFh (no-break space) is a blank.
  const uint32_t upper[] = {
      0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
      0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
      0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
  };
  for (size_t k = 0; k < sizeof upper / sizeof upper[0]; ++k) {
    EXPECT_EQ(Utf8ToCp437(Utf8Of(upper[k]), 5), std::string(1, char(0x80 + k))) << std::hex << upper[k];
  }
  EXPECT_EQ(Utf8ToCp437(Utf8Of(0x2588), 5), "\xDB");   // full block
  EXPECT_EQ(Utf8ToCp437(Utf8Of(0x03C0), 5), "\xE3");   // pi
  EXPECT_EQ(Utf8ToCp437(Utf8Of(0x25A0), 5), "\xFE");
  EXPECT_EQ(Utf8ToCp437(Utf8Of(0x00A0), 5), " ");
}

TEST(Cp437Test, NoCodeBelowBlankEverComesOut) {
  // Whatever the bytes, the text holds no display command or custom character.
  for (uint32_t cp = 0; cp < 0x3000; ++cp) {
    const std::string out = Utf8ToCp437(Utf8Of(cp), 8);
    if (cp < 0xD800 || cp > 0xDFFF) {
      ASSERT_LE(out.size(), 3u) << cp;
    }
    for (char c : out) ASSERT_GE(uint8_t(c), 0x20) << std::hex << cp;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string out = Utf8ToCp437(std::string(1, char(b)), 8);
    for (char c : out) ASSERT_GE(uint8_t(c), 0x20) << b;
  }
}

TEST(Cp437Test, CutToTheMaximumAfterConversion) {
  std::string e30;
  for (int k = 0; k < 40; ++k) e30 += "\xC3\xA9";
  EXPECT_EQ(Utf8ToCp437(e30, 30), std::string(30, '\x82'));
  EXPECT_EQ(Utf8ToCp437("ab\xE2\x82\xAC", 4), "abEU");   // a fold is cut like any text
  EXPECT_EQ(Utf8ToCp437("abc", 0), "");
  EXPECT_EQ(Utf8ToCp437("", 30), "");
}

// One-byte texts: Latin-1 and Windows-1252 differ only at 80h-9Fh, where
// Latin-1 has controls (blanks here) and Windows-1252 signs and letters.
TEST(Cp437Test, Latin1AndWindows1252) {
  struct Case {
    std::string in;
    std::string latin1, windows1252;
  } cases[] = {
      {"Caf\xE9 cr\xE8me", "Caf\x82 cr\x8Ame", "Caf\x82 cr\x8Ame"},
      {"\xC4\xD6\xDC\xDF\xE4\xF6\xFC", "\x8E\x99\x9A\xE1\x84\x94\x81", "\x8E\x99\x9A\xE1\x84\x94\x81"},
      {"\xC3\xA9", "A(C)", "A(C)"},                 // no UTF-8 reading: A tilde, copyright sign
      {"\x93Hi\x94 \x96 \x85", " Hi     ", "\"Hi\" - ..."},
      {"\x80 \x8C \x9C \x8A", "       ", "EUR OE oe S"},
      {"\x81\x8D\x8F\x90\x9D", "     ", "?????"},  // no character there in Windows-1252
      {"\xA0\xA9\xB2\xBD\xF7", " (C)\xFD\xAB\xF6", " (C)\xFD\xAB\xF6"},
      {std::string("a\0b\x1F", 4), "a b ", "a b "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Latin1ToCp437(c.in, 255), c.latin1) << c.in;
    EXPECT_EQ(Windows1252ToCp437(c.in, 255), c.windows1252) << c.in;
  }
  EXPECT_EQ(Windows1252ToCp437("ab\x80", 4), "abEU");   // a fold is cut like any text
  EXPECT_EQ(Latin1ToCp437(std::string(40, '\xE9'), 30), std::string(30, '\x82'));
}

TEST(Cp437Test, Utf16BothByteOrders) {
  struct Case {
    std::u16string text;
    const char* cp437;
  } cases[] = {
      {u"Plain", "Plain"},
      {u"Bj\u00F6rk", "Bj\x94rk"},
      {u"\u201CQuoted\u201D \u2026", "\"Quoted\" ..."},
      {u"\u041A\u0438\u043D\u043E", "????"},
      {u"A\U0001F3B5B", "A?B"},                // a surrogate pair is one character
      {std::u16string(1, u'\xD800') + u"B", "?B"},   // a high surrogate without its partner
      {std::u16string(1, u'\xDC00') + u"B", "?B"},   // a low one alone
      {u"A" + std::u16string(1, u'\xD83C'), "A?"},   // a pair cut by the end
      {u"Tab\tLine\n", "Tab Line "},
      {u"\uFEFFMark", "Mark"},
  };
  for (const Case& c : cases) {
    std::string le, be;
    for (char16_t u : c.text) {
      le += char(u & 0xFF), le += char(u >> 8);
      be += char(u >> 8), be += char(u & 0xFF);
    }
    EXPECT_EQ(Utf16ToCp437(le, false, 30), c.cp437);
    EXPECT_EQ(Utf16ToCp437(be, true, 30), c.cp437);
    // An odd last byte is passed over.
    EXPECT_EQ(Utf16ToCp437(le + "\x41", false, 30), c.cp437);
  }
  EXPECT_EQ(Utf16ToCp437(std::string("\x26\x20\x26\x20", 4), false, 4), "....");   // two ellipses cut to 4
  EXPECT_EQ(Utf16ToCp437(std::string("\x26\x20\x26\x20", 4), false, 5), ".....");
  EXPECT_EQ(Utf16ToCp437("", false, 30), "");
  EXPECT_EQ(Utf16ToCp437("A", false, 30), "");
}

TEST(Cp437Test, Utf8Examine) {
  struct Case {
    std::string bytes;
    bool valid, nonAscii;
    size_t cutTail;
  } cases[] = {
      {"", true, false, 0},
      {"Plain", true, false, 0},
      {std::string("A\0B", 3), true, false, 0},
      {"Bj\xC3\xB6rk", true, true, 0},
      {"\xE2\x80\x93", true, true, 0},
      {"\xF0\x9F\x8E\xB5", true, true, 0},
      {"Caf\xC3", true, false, 1},                // cut after its lead byte
      {"Caf\xE2\x80", true, false, 2},
      {"\xC3\xA9\xF0\x9F\x8E", true, true, 3},
      {"Caf\xE9", true, false, 1},                // a Latin-1 letter looks like a cut lead byte
      {"\xE9t\xE9", false, false, 0},
      {"B\x94SE", false, false, 0},               // a continuation byte alone
      {"\xC0\xAF", false, false, 0},             // overlong
      {"\xED\xA0\x80", false, false, 0},         // a surrogate
      {"\xF4\x90\x80\x80", false, false, 0},     // beyond U+10FFFF
      {"\xFF", false, false, 0},
  };
  for (const Case& c : cases) {
    const Utf8Check check = Utf8Examine(c.bytes);
    EXPECT_EQ(check.valid, c.valid) << c.bytes;
    if (c.valid) {
      EXPECT_EQ(check.nonAscii, c.nonAscii) << c.bytes;
      EXPECT_EQ(check.cutTail, c.cutTail) << c.bytes;
    }
  }
}

}  // namespace
