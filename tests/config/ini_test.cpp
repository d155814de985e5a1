// The configuration file reader: sections, keys, values and conversions.
#include <gtest/gtest.h>

#include "config/ini.h"
#include "tests/support/sim_pc.h"

namespace {

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  // Binds a file of the given bytes.
  void Bind(const std::string& bytes) {
    IniClose();
    pc.WriteFile("TEST.CFG", bytes);
    ASSERT_TRUE(IniOpen("TEST.CFG"));
  }
  SimPc pc;
};

TEST_F(IniTest, MissingFileFailsAndEveryReadGivesTheDefault) {
  EXPECT_FALSE(IniOpen("NOPE.CFG"));
  EXPECT_EQ(IniReadString("A", "B"), "");
  EXPECT_EQ(IniReadInt("A", "B"), 0);
  EXPECT_FALSE(IniReadBool("A", "B"));
}

TEST_F(IniTest, SectionHeaderRules) {
  struct Case {
    const char* header;
    bool found;
  } cases[] = {
      {"[Player Settings]", true},
      {"[player settings]", true},
      {"[PLAYER SETTINGS]", true},
      {" [Player Settings]", false},        // blank before the bracket
      {"[Player Settings] ; comment", false},
      {"[Player Settings] ", false},
      {"[ Player Settings]", false},
      {"[PlayerSettings]", false},
  };
  for (const Case& c : cases) {
    Bind(std::string(c.header) + "\r\nKey=v\r\n");
    EXPECT_EQ(IniReadString("Player Settings", "Key"), c.found ? "v" : "") << c.header;
  }
}

TEST_F(IniTest, KeysAreNotTrimmedAndCompareWithoutCase) {
  Bind("[S]\r\nnoequals\r\nPlaylistDir = C:\\LISTS\\\r\nplaylistdir=C:\\L2\\\r\n");
  EXPECT_EQ(IniReadString("S", "PlaylistDir"), "C:\\L2\\");
  EXPECT_EQ(IniReadString("S", "PlaylistDir "), " C:\\LISTS\\");
  EXPECT_EQ(IniReadString("S", "noequals"), "");
  EXPECT_EQ(IniReadString("S", ""), "");   // a line without "=" has no key at all
}

TEST_F(IniTest, ValueTrimming) {
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {
      {"A= x ; y ;", " x ; y"},
      {"A=B=C", "B=C"},
      {"A=C:\\LISTS\\  ;; ; ", "C:\\LISTS\\"},
      {"A= 5", " 5"},
      {"A=", ""},
      {"A=;;;", ""},
      {"A=\tx\t", "\tx\t"},   // only blanks and semicolons are stripped
  };
  for (const Case& c : cases) {
    Bind(std::string("[S]\r\n") + c.line + "\r\n");
    EXPECT_EQ(IniReadString("S", "A"), c.value) << c.line;
  }
}

TEST_F(IniTest, IntegerConversion) {
  struct Case {
    const char* value;
    int16_t result;
  } cases[] = {
      {"40", 40},       {"  40", 40},     {"$3F8", 1016},   {"$3f8", 1016},   {"65535", -1},
      {"70000", 4464},  {"-5", -5},       {"+7", 7},        {"$10", 16},      {"5 ", 5},
      {"40ms", 0},      {"", 0},          {"\t40", 0},      {"$", 0},         {"-", 0},
      {"4 0", 0},       {"2147483647", -1}, {"2147483648", 0}, {"-2147483648", 0},
      {"99999999999", 0}, {"$FFFFFFFF", -1}, {"$100000000", 0}, {"-$10", -16}, {"0x10", 0},
  };
  for (const Case& c : cases) {
    Bind(std::string("[S]\r\nN=") + c.value + "\r\n");
    EXPECT_EQ(IniReadInt("S", "N"), c.result) << '"' << c.value << '"';
  }
}

TEST_F(IniTest, FlagValues) {
  struct Case {
    const char* value;
    bool result;
  } cases[] = {
      {"1", true},   {"TRUE", true}, {"True", true}, {"true", true}, {"Yes", false},
      {"2", false},  {"01", false},  {" 1", false},  {"on", false},  {"", false},
  };
  for (const Case& c : cases) {
    Bind(std::string("[S]\r\nF=") + c.value + "\r\n");
    EXPECT_EQ(IniReadBool("S", "F"), c.result) << '"' << c.value << '"';
  }
  Bind("[S]\r\nK= 5\r\n");
  EXPECT_EQ(IniReadString("S", "K"), " 5");
  EXPECT_EQ(IniReadInt("S", "K"), 5);
  EXPECT_FALSE(IniReadBool("S", "K"));
}

TEST_F(IniTest, FirstSectionAndFirstKeyWinAndSearchesStopAtTheNextHeader) {
  Bind("K=above\r\n[A]\r\nK=1\r\nK=2\r\n[B]\r\nOnlyB=b\r\n[A]\r\nLater=x\r\n[junk\r\nAfter=y\r\n");
  EXPECT_EQ(IniReadString("A", "K"), "1");
  EXPECT_EQ(IniReadString("A", "OnlyB"), "");
  EXPECT_EQ(IniReadString("A", "Later"), "");   // only in the second block of A
  EXPECT_EQ(IniReadString("B", "OnlyB"), "b");
  EXPECT_EQ(IniReadString("B", "After"), "");   // any "[" line ends the section
  // Reads are independent of their order.
  EXPECT_EQ(IniReadString("A", "K"), "1");
}

TEST_F(IniTest, LineEndsAndFileEnd) {
  // CR alone ends a line; LF directly after CR is skipped; Ctrl-Z ends the file;
  // the last line without an ending still counts.
  Bind("[S]\rA=1\r\nB=2\rC=3\x1a\r\nD=4\r\n");
  EXPECT_EQ(IniReadString("S", "A"), "1");
  EXPECT_EQ(IniReadString("S", "B"), "2");
  EXPECT_EQ(IniReadString("S", "C"), "3");
  EXPECT_EQ(IniReadString("S", "D"), "");
  Bind("[S]\r\nLast=end");
  EXPECT_EQ(IniReadString("S", "Last"), "end");
  // In a file with CRs, an LF alone is text of the line.
  Bind("[S]\r\nA=x\ny\r\n");
  EXPECT_EQ(IniReadString("S", "A"), "x\ny");
  // A file without any CR (written by a Linux editor) ends its lines at LF.
  Bind("[S]\nA=1\nB=2\n");
  EXPECT_EQ(IniReadString("S", "B"), "2");
}

TEST_F(IniTest, EmptyFileAndMissingSection) {
  Bind("");
  EXPECT_EQ(IniReadString("S", "A"), "");
  Bind("[Other]\r\nA=1\r\n");
  EXPECT_EQ(IniReadInt("S", "A"), 0);
  EXPECT_FALSE(IniReadBool("S", "A"));
}

TEST_F(IniTest, LongLinesAreCutAt255) {
  std::string longValue(300, 'v');
  Bind("[S]\r\nA=" + longValue + "\r\nB=2\r\n");
  EXPECT_EQ(IniReadString("S", "A"), std::string(253, 'v'));   // 255 with "A="
  // The cut part never shows as a line of its own.
  Bind("[S]\r\nA=" + std::string(260, 'x') + "C=3\r\nB=2\r\n");
  EXPECT_EQ(IniReadString("S", "C"), "");
  EXPECT_EQ(IniReadString("S", "B"), "2");
}

TEST_F(IniTest, ClosedReaderGivesDefaults) {
  Bind("[S]\r\nA=1\r\n");
  IniClose();
  EXPECT_EQ(IniReadString("S", "A"), "");
  EXPECT_EQ(IniReadInt("S", "A"), 0);
}

}  // namespace
