// What an HD44780-based glass gets of code page 437 text: the tables of
// CharacterSet (A00, A02, raw) code by code, the bytes the emulated panels
// hold after the display front wrote a line with ß, ö, é and a custom
// character, what the emulated HD44780 shows for them through its ROM
// (VELK_LCD_ROM A00 and A02), the kinds the tables are for, and the mirror
// on the PC screen, which keeps the code page 437 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/uart.h"
#include "devices/displays/hd44780.h"
#include "devices/displays/hd44780_rom.h"
#include "display/glass_charset.h"
#include "display/lcd.h"
#include "display/serial_lcd.h"
#include "platform/bios/console.h"
#include "tests/support/display_fixture.h"

namespace {

// "Straße Björk Café" and custom character 1, in code page 437.
const std::string kText = "Stra\xE1" "e Bj\x94rk Caf\x82\x01";

std::string Glass(uint8_t line) { return Hd44780LineText(line); }

// ---- The tables, code by code ------------------------------------------------------

struct Code {
  uint8_t cp437, a00, a02;
  const char* what;
};

// Every class of code: the letters each ROM has, the folded ones, signs,
// the custom characters, the programs' own ROM signs, ASCII and what
// neither ROM can show.
const Code kCodes[] = {
    {0x00, 0x00, 0x00, "custom 0"},        {0x07, 0x07, 0x07, "custom 7"},
    {'A', 'A', 'A', "ASCII"},              {'\\', '\\', '\\', "backslash (A00 shows its yen there)"},
    {'~', '~', '~', "tilde"},              {0x7F, '?', 0x7F, "house"},
    {0x84, 0xE1, 0xE4, "a diaeresis"},     {0x94, 0xEF, 0xF6, "o diaeresis"},
    {0x81, 0xF5, 0xFC, "u diaeresis"},     {0xA4, 0xEE, 0xF1, "n tilde"},
    {0xE1, 0xE2, 0xDF, "sharp s"},         {0x8E, 'A', 0xC4, "A diaeresis"},
    {0x99, 'O', 0xD6, "O diaeresis"},      {0x9A, 'U', 0xDC, "U diaeresis"},
    {0xA5, 0xA5, 0xB7, "the programs' centred dot (N tilde)"},
    {0x82, 'e', 0xE9, "e acute"},
    {0x8A, 'e', 0xE8, "e grave"},          {0x88, 'e', 0xEA, "e circumflex"},
    {0x89, 'e', 0xEB, "e diaeresis"},      {0x90, 'E', 0xC9, "E acute"},
    {0x87, 'c', 0xE7, "c cedilla"},        {0x80, 'C', 0xC7, "C cedilla"},
    {0x85, 'a', 0xE0, "a grave"},          {0xA0, 'a', 0xE1, "a acute"},
    {0x83, 'a', 0xE2, "a circumflex"},     {0x86, 'a', 0xE5, "a ring"},
    {0x8F, 'A', 0xC5, "A ring"},           {0x91, 'a', 0xE6, "ae"},
    {0x92, 'A', 0xC6, "AE"},               {0x93, 'o', 0xF4, "o circumflex"},
    {0x95, 'o', 0xF2, "o grave"},          {0xA2, 'o', 0xF3, "o acute"},
    {0x96, 'u', 0xFB, "u circumflex"},     {0x97, 'u', 0xF9, "u grave"},
    {0xA3, 'u', 0xFA, "u acute"},          {0x8B, 'i', 0xEF, "i diaeresis"},
    {0x8C, 'i', 0xEE, "i circumflex"},     {0x8D, 'i', 0xEC, "i grave"},
    {0xA1, 'i', 0xED, "i acute"},          {0x98, 'y', 0xFF, "y diaeresis"},
    {0x9F, 'f', 0xA8, "f with hook"},      {0xF8, 0xDF, 0xB0, "degree"},
    {0xE6, 0xE4, 0xB5, "micro"},           {0xE0, 0xE0, 0x90, "alpha"},
    {0xE3, 0xF7, 0x93, "pi"},              {0xE4, 0xF6, 0x94, "Sigma"},
    {0xEA, 0xF4, 0x9A, "Omega"},           {0xEC, 0xF3, 0x9C, "infinity"},
    {0x9B, 0xEC, 0xA2, "cent"},            {0x9C, 0xED, 0xA3, "pound"},
    {0x9D, 0x5C, 0xA5, "yen"},             {0xF6, 0xFD, 0xF7, "division"},
    {0xFA, 0xA5, 0xB7, "middle dot"},      {0xFB, 0xE8, '?', "square root"},
    {0x1A, 0x7E, 0x1A, "arrow right"},     {0x1B, 0x7F, 0x1B, "arrow left"},
    {0x10, '?', 0x10, "triangle right"},   {0x0D, '?', 0x91, "note"},
    {0xA8, '?', 0xBF, "inverted question mark"},
    {0xAE, '?', 0xAB, "left guillemet"},   {0xFD, '?', 0xB2, "superscript two"},
    {0xC4, '?', '?', "box drawing"},       {0xB0, '?', '?', "shade"},
    {0xF0, '?', '?', "identical to"},      {0x9E, '?', 0xB4, "peseta"},
    {0xFF, 0xFF, 0x16, "the programs' full block"},
    {0xDB, 0xDB, '#', "the programs' open box"},
};

TEST(GlassCharsetTables, EachCodeGoesToItsRomCode) {
  for (const Code& c : kCodes) {
    EXPECT_EQ(int(kCp437ToA00[c.cp437]), int(c.a00)) << c.what;
    EXPECT_EQ(int(kCp437ToA02[c.cp437]), int(c.a02)) << c.what;
  }
}

TEST(GlassCharsetTables, ASCIIAndTheCustomCharactersPassBoth) {
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(kCp437ToA00[size_t(c)], c);
    EXPECT_EQ(kCp437ToA02[size_t(c)], c);
  }
  for (int c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(kCp437ToA00[size_t(c)], c);
    EXPECT_EQ(kCp437ToA02[size_t(c)], c);
  }
}

// Nothing reaches a glass as a code its ROM leaves empty, as a custom
// character's twin (08h-0Fh) or as a code page 437 letter's raw byte.
TEST(GlassCharsetTables, NoCodeBecomesAnEmptyRomCodeOrATwin) {
  for (int c = 8; c < 256; ++c) {
    const uint8_t a00 = kCp437ToA00[size_t(c)];
    EXPECT_FALSE(a00 < 0x20 || (a00 >= 0x80 && a00 <= 0xA0) || a00 == 0xFE) << c;
    EXPECT_GE(kCp437ToA02[size_t(c)], 0x10) << c;
  }
}

TEST(GlassCharsetTables, NamesInAnyCase) {
  struct Case {
    const char* name;
    bool ok;
    uint8_t charset;
    const uint8_t* table;
  } cases[] = {
      {"", true, kLcdCharsetA00, kCp437ToA00.data()},  {"A00", true, kLcdCharsetA00, kCp437ToA00.data()},
      {"a02", true, kLcdCharsetA02, kCp437ToA02.data()}, {"raw", true, kLcdCharsetRaw, nullptr},
      {"RAW", true, kLcdCharsetRaw, nullptr},          {"A01", false, 0, nullptr},
      {"cp437", false, 0, nullptr},                    {"A00 ", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    uint8_t charset = 0xEE;
    EXPECT_EQ(LcdCharsetFromName(c.name, charset), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(charset, c.charset) << c.name;
    EXPECT_EQ(LcdCharsetTable(charset), c.table) << c.name;
  }
}

// ---- Through the display front to the emulated panels ------------------------------

LcdPanelConfig Panel() {
  LcdPanelConfig p;
  p.lines = 2;
  p.length = 20;
  return p;
}

class GlassCharsetTest : public DisplayTest {
 protected:
  // The parallel panel with `line` as CharacterSet ("" leaves the key out).
  void StartWith(const std::string& line) {
    pc.WriteFile("velklcd.cfg", LcdConfigText(Panel()) + line);
    pc.Start();
    LcdLoadConfig();
    LcdInit();
    LcdClear();
  }
  // What the emulated HD44780 shows, through its ROM, on line 1.
  std::string Shown(const char* rom) {
    pc.Settings().lcdRom = rom;
    std::string bytes, utf8;
    AttachmentDumpGlass(bytes, utf8);
    return utf8.substr(0, utf8.find('\n'));
  }
};

struct SetCase {
  const char* key;          // the CharacterSet line
  uint8_t charset;
  std::string glass;        // the bytes line 1 holds
  const char* onA00;        // what the glass shows with VELK_LCD_ROM=A00
  const char* onA02;        // and with A02
};

const SetCase kSets[] = {
    {"", kLcdCharsetA00, "Stra\xE2" "e Bj\xEFrk Cafe\x01", "Stra\u03B2e Bj\u00F6rk Cafe\u2460  ",
     "Stra\u00E2e Bj\u00EFrk Cafe\u2460  "},
    {"CharacterSet=A00\r\n", kLcdCharsetA00, "Stra\xE2" "e Bj\xEFrk Cafe\x01",
     "Stra\u03B2e Bj\u00F6rk Cafe\u2460  ", "Stra\u00E2e Bj\u00EFrk Cafe\u2460  "},
    {"CharacterSet=A02\r\n", kLcdCharsetA02, "Stra\xDF" "e Bj\xF6rk Caf\xE9\x01",
     "Stra\uFF9Fe Bj\u03A3rk Caf\u207B\u2460  ", "Stra\u00DFe Bj\u00F6rk Caf\u00E9\u2460  "},
    // The user's report: without the table an A00 glass shows ß as ä and
    // the accented letters of 80h-A0h as blanks.
    {"CharacterSet=raw\r\n", kLcdCharsetRaw, kText, "Stra\u00E4e Bj rk Caf \u2460  ",
     "Stra\u00E1e Bj\u03A3rk Caf\u0416\u2460  "},
};

TEST_F(GlassCharsetTest, EachCharacterSetPutsItsBytesOnTheGlass) {
  for (const SetCase& c : kSets) {
    StartWith(c.key);
    EXPECT_EQ(LcdCharset, c.charset) << c.key;
    LcdWriteLine(1, kText);
    EXPECT_EQ(Glass(1), Padded(c.glass, 20)) << c.key;
    EXPECT_EQ(Shown("A00"), c.onA00) << c.key;
    EXPECT_EQ(Shown("A02"), c.onA02) << c.key;
    EXPECT_EQ(Shown(""), c.onA00) << c.key;   // unset is A00
  }
}

// A character written alone goes through the same table; a custom character
// and the bars stay custom characters.
TEST_F(GlassCharsetTest, SingleCharactersAndCustomCharactersToo) {
  StartWith("CharacterSet=a02\r\n");
  LcdGotoXY(2, 1);
  for (uint8_t c : {uint8_t(0x81), uint8_t(0x00), uint8_t(0x05), uint8_t('x'), uint8_t(0xE1)}) LcdWriteChar(c);
  EXPECT_EQ(Glass(2).substr(0, 5), std::string("\xFC\x00\x05x\xDF", 5));
  LcdWriteText(std::string("\x07\xFF\xDB", 3));
  EXPECT_EQ(Glass(2).substr(5, 3), std::string("\x07\x16#", 3));
}

TEST_F(GlassCharsetTest, AValueThatNamesNoCharacterSetIsAConsoleLineAndA00) {
  StartWith("CharacterSet=latin1\r\n");
  EXPECT_EQ(LcdCharset, kLcdCharsetA00);
  bool said = false;
  for (uint8_t row = 1; row <= 25; ++row)
    said = said || pc.ScreenRow(row).find("LCD: CharacterSet=latin1 in velklcd.cfg is not A00, A02 or raw; A00 is "
                                          "used.") != std::string::npos;
  EXPECT_TRUE(said);
  LcdWriteLine(1, kText);
  EXPECT_EQ(Glass(1), Padded("Stra\xE2" "e Bj\xEFrk Cafe\x01", 20));
}

// The mirror on the PC screen shows the text as it is, in code page 437.
TEST_F(GlassCharsetTest, TheScreenMirrorKeepsTheCodePage437Text) {
  StartWith("");
  ScreenEcho = true;
  LcdWriteLine(1, "Stra\xE1" "e Bj\x94rk");
  EXPECT_EQ(pc.ScreenRow(1).substr(30, 12), "Stra\xE1" "e Bj\x94rk");
  EXPECT_EQ(Glass(1).substr(0, 12), "Stra\xE2" "e Bj\xEFrk");
}

// The other kinds are no HD44780: their text goes as it is, CharacterSet or
// not (velkcheck says a VFD or Gameboy section does not read the key).
TEST_F(GlassCharsetTest, OnlyTheHd44780KindsTakeATable) {
  for (int kind : {1, 2, 3, 4, 5, 6}) {
    LcdPanelConfig p = Panel();
    p.kind = kind;
    pc.WriteFile("velklcd.cfg", LcdConfigText(p) + "CharacterSet=A02\r\n");
    pc.Start();
    LcdLoadConfig();
    const bool hd44780 = kind == 1 || kind == 2 || kind == 6;
    EXPECT_EQ(LcdCharset, hd44780 ? kLcdCharsetA02 : kLcdCharsetRaw) << kind;
  }
}

// ---- The serial module and the Serial-Parallel module ------------------------------

TEST_F(GlassCharsetTest, TheSerialModuleGetsTheTable) {
  pc.WriteFile("velklcd.cfg",
               "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=20\r\nLCD=Module\r\n[Module]\r\nLCDType=2\r\nComport=1\r\n"
               "BaudRate=19200\r\nCommandChar=254\r\nClearScreen=88\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\n"
               "CustomChar=78\r\n");
  pc.Settings().lpt[0] = "";
  pc.Settings().com[0] = "lcd-serial";
  pc.Start();
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  LcdWriteLine(1, kText);
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  EXPECT_EQ(bytes.substr(0, bytes.find('\n')), Padded("Stra\xE2" "e Bj\xEFrk Cafe\x01", 20));
  EXPECT_EQ(utf8.substr(0, utf8.find('\n')), "Stra\u03B2e Bj\u00F6rk Cafe\u2460  ");
  LcdClose();
  UartDetachAll();
}

TEST_F(GlassCharsetTest, TheSerialParallelModuleGetsTheTable) {
  pc.WriteFile("velklcd.cfg",
               "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=20\r\nLCD=SerPar\r\n[SerPar]\r\nLCDType=6\r\nLPTPort=888\r\n"
               "ControlDelay=2\r\nCommandChar=254\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\nClearScreen=88\r\n"
               "CustomChar=78\r\nCharacterSet=A02\r\n");
  pc.Settings().lpt[0] = "serpar";
  pc.Settings().lcdRom = "A02";
  pc.Start();
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  LcdWriteLine(1, kText);
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  EXPECT_EQ(bytes.substr(0, bytes.find('\n')), Padded("Stra\xDF" "e Bj\xF6rk Caf\xE9\x01", 20));
  EXPECT_EQ(utf8.substr(0, utf8.find('\n')), "Stra\u00DFe Bj\u00F6rk Caf\u00E9\u2460  ");
}

}  // namespace
