// The Serial-Parallel driver, driven through the display front and watched
// on the emulated module (what the glass shows) or on a port recorder (the
// levels of the frame, data and clock lines, decoded here on their own).
#include <gtest/gtest.h>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/serpar.h"
#include "display/lcd.h"
#include "display/serpar_lcd.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "tests/support/display_fixture.h"

namespace {

// A Serial-Parallel section; `keys` are extra "Key=Value" lines.
std::string SerparConfig(int lines, int length, const std::string& keys, bool withPort = true) {
  return "[LCD Settings]\r\nlcdlines=" + std::to_string(lines) + "\r\nlcdlength=" + std::to_string(length) +
         "\r\nLCD=SerPar\r\n[Other]\r\nLCDType=1\r\nCommandChar=1\r\n[SerPar]\r\nLCDType=6\r\n" +
         (withPort ? "LPTPort=888\r\n" : "") + keys;
}

// A common command set: prefix FEh, clear 58h, column and row from 1 at 47h,
// underline 4Ah/4Bh, blink 53h/54h, custom character 4Eh.
constexpr char kCommonKeys[] =
    "ControlDelay=2\r\nCommandChar=254\r\nGotoXYOffset=0\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\n"
    "ClearScreen=88\r\nShowCursor=74\r\nHideCursor=75\r\nblinkOn=83\r\nblinkoff=84\r\nCustomCharStart=0\r\n"
    "CustomChar=78\r\nInitString=#27#64\r\n";

// The bytes the module gets: the frame line (pin 2) low while a byte is
// clocked out, the data line (pin 14) taken at each rising clock (pin 1).
std::string WireBytes(const std::vector<PortRecorder::Write>& writes, std::vector<int>* levels = nullptr) {
  std::string bytes;
  bool frame = false, clock = true;  // data register 0, control 0 at power-on
  int shift = 0, bits = 0;
  uint8_t control = 0;
  for (const PortRecorder::Write& w : writes) {
    if (w.port == 0x378) {
      const bool now = w.value & 1;
      if (now && !frame && bits > 0) bytes += char(shift);
      if (now && !frame) shift = bits = 0;
      frame = now;
    } else if (w.port == 0x37A) {
      control = w.value;
      const bool now = ControlPinLevel(control, 1);
      if (!frame && now && !clock) {
        const int bit = ControlPinLevel(control, 14) ? 1 : 0;
        shift = ((shift << 1) | bit) & 0xFF;
        ++bits;
        if (levels) levels->push_back(bit);
      }
      clock = now;
    }
  }
  return bytes;
}

class SerparTest : public ::testing::Test {
 protected:
  void Start(int lines, int length, const std::string& keys, bool withPort = true) {
    pc.WriteFile("velklcd.cfg", SerparConfig(lines, length, keys, withPort));
    pc.Settings().lpt[0] = "serpar";
    pc.Start();
    LcdLoadConfig();
  }
  // The writes of `body`, on a recorder in place of the module; the module
  // is back on the port afterwards, as it was.
  template <typename Body>
  std::string Sent(Body&& body) {
    PortRecorder rec;
    rec.Attach(0x378, 3);
    body();
    std::string error;
    EXPECT_TRUE(ParallelAttach(1, kAttachSerpar, "", error)) << error;
    return WireBytes(rec.writes);
  }
  SimPc pc;
};

// velk's start on the module: text on every line, a custom character and
// the cursor, all as the glass shows them.
TEST_F(SerparTest, TheGlassShowsWhatWasWritten) {
  Start(4, 20, kCommonKeys);
  LcdInit();
  LcdClear();
  LcdDefineChar(2, 0, 4, 2, 31, 2, 4, 0, 0);
  LcdWriteLine(1, "Start Menu");
  LcdWriteLine(2, std::string("Arrow \x02 here", 12));
  LcdWriteLine(3, "Third");
  LcdWriteLine(4, "Fourth line is long and cut");
  EXPECT_EQ(SerparLineText(1), Padded("Start Menu", 20));
  EXPECT_EQ(SerparLineText(2), Padded(std::string("Arrow \x02 here", 12), 20));
  EXPECT_EQ(SerparLineText(3), Padded("Third", 20));
  EXPECT_EQ(SerparLineText(4), "Fourth line is long ");
  uint8_t rows[8];
  SerparCustomChar(2, rows);
  EXPECT_EQ(std::string(rows, rows + 8), std::string("\0\4\2\37\2\4\0\0", 8));

  LcdGotoXY(3, 4);
  LcdCursorOn();
  GlassRecord glass;
  ASSERT_TRUE(SerparGlass(glass, 0));
  EXPECT_EQ(glass.label, "Serial-Parallel 4x20");
  EXPECT_EQ(glass.cursorLine, 3);
  EXPECT_EQ(glass.cursorColumn, 4);
  EXPECT_TRUE(glass.cursorOn);
  EXPECT_TRUE(glass.blinkOn);
  LcdCursorOff();
  ASSERT_TRUE(SerparGlass(glass, 0));
  EXPECT_EQ(glass.cursorLine, 0);
  LcdClear();
  EXPECT_EQ(SerparLineText(1), std::string(20, ' '));
}

// Text goes as its bytes, commands and their values as escape texts.
TEST_F(SerparTest, TextAsItIsCommandsAsEscapes) {
  Start(4, 20, kCommonKeys);
  EXPECT_EQ(Sent([] { LcdWriteText("A1"); }), "A1");
  EXPECT_EQ(Sent([] { LcdClear(); }), "\\254\\088");
  EXPECT_EQ(Sent([] { LcdGotoXY(2, 5); }), "\\254\\071\\005\\002");
  EXPECT_EQ(Sent([] { LcdCursorOn(); }), "\\254\\074\\254\\083");
  EXPECT_EQ(Sent([] { LcdCursorOff(); }), "\\254\\075\\254\\084");
  EXPECT_EQ(Sent([] { LcdInit(); }), "\\027\\064\\254\\004");
}

struct GotoCase {
  std::string keys;
  uint8_t line, column;
  std::string sent;
};

// Both addressing forms; GotoXY 0 is still sent, CommandChar 0 sends no
// prefix; on a 4x20 module a linear offset of 128 counting from 0 gives 148
// for line 2, column 1. Each lands where it should on the module.
TEST_F(SerparTest, GotoInBothFormsLandsOnTheGlass) {
  const GotoCase cases[] = {
      {"GotoXYOffset=128\r\nGotoXY=0\r\nStartRow=0\r\nStartColumn=0\r\nCommandChar=254\r\n", 2, 1,
       "\\254\\000\\148"},
      {"GotoXYOffset=128\r\nGotoXY=17\r\nStartRow=1\r\nStartColumn=1\r\n", 2, 1, "\\017\\169"},
      {"GotoXYOffset=0\r\nGotoXY=0\r\nStartRow=0\r\nStartColumn=0\r\nCommandChar=254\r\n", 3, 7,
       "\\254\\000\\006\\002"},
      {"GotoXYOffset=0\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\n", 4, 20, "\\071\\020\\004"},
  };
  for (const GotoCase& c : cases) {
    pc.WriteFile("velklcd.cfg", SerparConfig(4, 20, "ClearScreen=12\r\n" + c.keys));
    pc.Settings().lpt[0] = "serpar";
    pc.Start();
    LcdLoadConfig();
    EXPECT_EQ(Sent([&] { LcdGotoXY(c.line, c.column); }), c.sent) << c.keys;
    LcdGotoXY(c.line, c.column);
    LcdWriteChar('X');
    EXPECT_EQ(SerparLineText(c.line)[c.column - 1], 'X') << c.keys;
  }
}

// A "\" in a title goes as its own escape: the module shows it and the
// digits after it, where a bare "\123" would have been a byte 123.
TEST_F(SerparTest, ABackslashInTextIsShownWithTheDigitsAfterIt) {
  Start(2, 20, kCommonKeys);
  LcdInit();
  LcdClear();
  EXPECT_EQ(Sent([] { LcdWriteText("AC\\1"); }), "AC\\0921");
  LcdWriteLine(1, "AC\\123 \\\\ x\\");
  LcdWriteLine(2, "\\254\\088");
  EXPECT_EQ(SerparLineText(1), Padded("AC\\123 \\\\ x\\", 20));
  EXPECT_EQ(SerparLineText(2), Padded("\\254\\088", 20));
}

// Characters 0 to 7 are shifted by CustomCharStart, also with custom
// characters disabled; a disabled definition sends nothing.
TEST_F(SerparTest, CustomCharactersShiftedAndDisabled) {
  Start(2, 16, "CustomCharStart=128\r\nCustomChar=78\r\nCommandChar=254\r\nDisableCustomChar=1\r\n");
  LcdInit();
  EXPECT_EQ(Sent([] { LcdWriteChar(3); }), "\x83");
  EXPECT_EQ(Sent([] { LcdDefineChar(1, 1, 2, 3, 4, 5, 6, 7, 8); }), "");
}

// A definition opened by "254#78": 10 ms after each of its bytes, then the
// number and the rows with their offsets.
TEST_F(SerparTest, ADefinitionOpenedByAByteString) {
  Start(2, 16, "CommandChar=0\r\nCustomChar=254#78\r\nCustomCharOffset1=16\r\nCustomCharOffset2=64\r\n");
  const uint64_t t0 = ClockNowUs();
  std::string sent = Sent([] { LcdDefineChar(5, 1, 2, 3, 4, 5, 6, 7, 31); });
  EXPECT_GE(ClockNowUs() - t0, 20000u);
  EXPECT_LT(ClockNowUs() - t0, 21000u);
  EXPECT_EQ(sent, "\\254\\078\\021\\065\\066\\067\\068\\069\\070\\071\\095");
}

// The same definition seen by the module gives the character its rows.
TEST_F(SerparTest, TheModuleKeepsTheDefinition) {
  Start(2, 16, "CommandChar=0\r\nCustomChar=254#78\r\nCustomCharOffset1=16\r\nCustomCharOffset2=64\r\n"
               "CustomCharStart=8\r\nGotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\n");
  LcdDefineChar(5, 1, 2, 3, 4, 5, 6, 7, 31);
  LcdGotoXY(1, 1);
  LcdWriteChar(5);
  uint8_t rows[8];
  SerparCustomChar(5, rows);
  EXPECT_EQ(std::string(rows, rows + 8), std::string("\1\2\3\4\5\6\7\37", 8));
  EXPECT_EQ(SerparLineText(1)[0], '\5');
}

// 0xA5 is clocked out as data-line levels 1, 0, 1, 0, 0, 1, 0, 1, each with
// the frame line low; the control bits other than clock and data keep
// what initialisation wrote.
TEST_F(SerparTest, AByteIsClockedOutBitSevenFirst) {
  Start(2, 16, kCommonKeys);
  LcdInit();
  PortRecorder rec;
  rec.Attach(0x378, 3);
  SpSendByte(0xA5);
  std::vector<int> levels;
  EXPECT_EQ(WireBytes(rec.writes, &levels), "\xA5");
  EXPECT_EQ(levels, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1}));
  ASSERT_EQ(rec.writes.size(), 2u + 3u * 8u);
  EXPECT_EQ(rec.writes.front().value, 0);
  EXPECT_EQ(rec.writes.back().value, 1);
  for (const PortRecorder::Write& w : rec.writes) {
    if (w.port == 0x37A) {
      EXPECT_EQ(w.value & ~3, 0);
    }
  }
}

// "InitString" empty or not starting with "#" sends no bytes of its own.
TEST_F(SerparTest, AnInitStringWithoutItsHashSendsNothing) {
  for (const char* init : {"", "27#64"}) {
    pc.WriteFile("velklcd.cfg", SerparConfig(2, 16, std::string("CommandChar=0\r\nInitString=") + init + "\r\n"));
    pc.Settings().lpt[0] = "serpar";
    pc.Start();
    LcdLoadConfig();
    EXPECT_EQ(Sent([] { LcdInit(); }), "\\004") << init;
  }
}

TEST(SpByteStringTest, DecimalNumbersAfterHashes) {
  EXPECT_EQ(SpByteString("#27#64"), std::string("\x1B\x40"));
  EXPECT_EQ(SpByteString("#300#x#"), std::string("\x2C\0\0", 3));
  EXPECT_EQ(SpByteString("27#64"), "");
  EXPECT_EQ(SpByteString(""), "");
}

// Without LPTPort the driver writes to no port and says so once.
TEST_F(SerparTest, NoPortNoWrites) {
  Start(2, 16, kCommonKeys, false);
  std::string sent = Sent([] {
    LcdInit();
    LcdClear();
    LcdWriteLine(1, "x");
  });
  EXPECT_EQ(sent, "");
  EXPECT_EQ(SerparLineText(1), std::string(16, ' '));
}

}  // namespace
