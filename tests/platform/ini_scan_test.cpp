// The machine's own reader of bracketed-section files: it must read a file
// the way the programs' configuration reader does, or the emulated panel
// would be wired otherwise than the user's driver.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/dos/ini_scan.h"
#include "tests/support/sim_pc.h"

namespace {

// Writes small configuration texts to the simulated PC's disk, loads them through IniScanLoad and
// checks what the lookups return. Load is the path of nearly every test: it stores the text as
// test.cfg and hands back the parsed IniScanFile, which IniScanFind, IniScanInt and IniScanBool
// then query. The PC must be started before a file is written, so SetUp does that for each test.
class IniScanTest : public ::testing::Test {
 protected:
  void SetUp() override { pc.Start(); }
  IniScanFile Load(const std::string& text) {
    pc.WriteFile("test.cfg", text);
    IniScanFile f;
    EXPECT_TRUE(IniScanLoad("test.cfg", f));
    return f;
  }
  SimPc pc;
};

TEST_F(IniScanTest, AMissingFileIsNotLoaded) {
  IniScanFile f;
  EXPECT_FALSE(IniScanLoad("none.cfg", f));
  // A failed load must still leave an object that can be queried, with numbers reading as 0.
  EXPECT_EQ(IniScanInt(f, "A", "B"), 0);
}

struct FindCase {
  const char* text;
  const char* section;
  const char* key;
  bool found;
  const char* value;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << "[" << c.section << "] " << c.key; }

class IniScanFindTest : public IniScanTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(IniScanFindTest, FindsAsTheConfigurationReaderDoes) {
  const FindCase& c = GetParam();
  IniScanFile f = Load(c.text);
  std::string value;
  EXPECT_EQ(IniScanFind(f, c.section, c.key, value), c.found);
  // A case with found false leaves its value unchecked, so the empty string there demands nothing.
  if (c.found) {
    EXPECT_EQ(value, c.value);
  }
}

// Section and key match in any letter case, but a header with a blank before it or text after it
// is no header. In " 5 ; ;" the value ends before the first semicolon and loses its trailing
// blank, yet keeps the leading one.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniScanFindTest,
    ::testing::Values(
        FindCase{"[lcd settings]\r\nlcdlines=4\r\n", "LCD Settings", "LcdLines", true, "4"},
        FindCase{" [LCD Settings]\r\nlcdlines=4\r\n", "LCD Settings", "lcdlines", false, ""},
        FindCase{"[LCD Settings] ;x\r\nlcdlines=4\r\n", "LCD Settings", "lcdlines", false, ""},
        FindCase{"[A]\r\nk = 5\r\n", "A", "k", false, ""},  // the key is not trimmed
        FindCase{"[A]\r\nk= 5 ; ;\r\n", "A", "k", true, " 5"},
        FindCase{"[A]\r\nk=B=C\r\n", "A", "k", true, "B=C"},
        FindCase{"[A]\r\nk=1\r\nk=2\r\n", "A", "k", true, "1"},          // first entry wins
        FindCase{"[A]\r\nx=1\r\n[A]\r\nk=2\r\n", "A", "k", false, ""},    // first header wins
        FindCase{"[A]\r\n[B]\r\nk=2\r\n", "A", "k", false, ""},           // stops at the next header
        FindCase{"k=0\r\n[A]\r\nk=3", "A", "k", true, "3"},               // last line without CR LF
        FindCase{"[A]\nk=7\n", "A", "k", true, "7"}),                     // a file of LF lines
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Numbers wrap to 16 bits: 70000 - 65536 = 4464. Trailing letters or a number too large for 32
// bits give 0, not a partial value. Leading blanks are accepted in a number but make a flag false.
TEST_F(IniScanTest, NumbersAndFlags) {
  IniScanFile f = Load(
      "[A]\r\ndec=  40\r\nhex=$3F8\r\nneg=-5\r\nwrap=70000\r\nunit=5ms\r\nbig=99999999999\r\n"
      "t1=True\r\nt2=1\r\nf1=yes\r\nf2= 1\r\n");
  EXPECT_EQ(IniScanInt(f, "A", "dec"), 40);
  EXPECT_EQ(IniScanInt(f, "A", "hex"), 1016);
  EXPECT_EQ(IniScanInt(f, "A", "neg"), -5);
  EXPECT_EQ(IniScanInt(f, "A", "wrap"), 4464);
  EXPECT_EQ(IniScanInt(f, "A", "unit"), 0);
  EXPECT_EQ(IniScanInt(f, "A", "big"), 0);
  EXPECT_EQ(IniScanInt(f, "A", "missing"), 0);
  EXPECT_TRUE(IniScanBool(f, "A", "t1"));
  EXPECT_TRUE(IniScanBool(f, "A", "t2"));
  EXPECT_FALSE(IniScanBool(f, "A", "f1"));
  EXPECT_FALSE(IniScanBool(f, "A", "f2"));
}

TEST_F(IniScanTest, ALoadedFileStaysReadableWhileTheFileChanges) {
  IniScanFile f = Load("[A]\r\nk=1\r\n");
  // Rewritten after the load, so a lookup that went back to the disk would give 2.
  pc.WriteFile("test.cfg", "[A]\r\nk=2\r\n");
  EXPECT_EQ(IniScanInt(f, "A", "k"), 1);
}

}  // namespace
