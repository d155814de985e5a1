// The parallel-port driver, driven through the display front and watched on
// the emulated HD44780 (what the glass shows) or on a port recorder (the
// cycles on the bus).
#include <gtest/gtest.h>

#include "devices/board/device_area.h"
#include "devices/displays/hd44780.h"
#include "display/lcd.h"
#include "display/parallel_lcd.h"
#include "platform/machine/clock.h"
#include "tests/support/display_fixture.h"

namespace {

constexpr uint8_t kArrow[8] = {0, 4, 2, 31, 2, 4, 0, 0};

std::string CustomRows(uint8_t n, uint8_t controller = 0) {
  uint8_t rows[8];
  Hd44780CustomChar(n, rows, controller);
  return std::string(rows, rows + 8);
}

void DefineArrow(uint8_t n) {
  LcdDefineChar(n, kArrow[0], kArrow[1], kArrow[2], kArrow[3], kArrow[4], kArrow[5], kArrow[6], kArrow[7]);
}

struct Wiring {
  int rs, rw, e;
  bool fourBit;
  int lines, length;
};

void PrintTo(const Wiring& w, std::ostream* os) {
  *os << "RS " << w.rs << " RW " << w.rw << " E " << w.e << (w.fourBit ? " 4-bit " : " 8-bit ") << w.lines << "x"
      << w.length;
}

class ParallelWiringTest : public DisplayTest, public ::testing::WithParamInterface<Wiring> {};

// A panel wired as the configuration says shows text on every line, its
// custom characters and its cursor: the control values drive RS, R/W and E
// right, whatever pins they sit on and whichever way the port inverts them.
TEST_P(ParallelWiringTest, GlassShowsWhatWasWritten) {
  const Wiring w = GetParam();
  LcdPanelConfig p;
  p.rs = w.rs;
  p.rw = w.rw;
  p.e = w.e;
  p.fourBit = w.fourBit;
  p.lines = w.lines;
  p.length = w.length;
  p.e2 = 17 == w.e || 17 == w.rs || 17 == w.rw ? 0 : 17;  // configured, but no 4x40
  Start(p);
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  DefineArrow(3);
  const std::string texts[4] = {"First line", std::string("Arrow \x03 here", 12), "Third", "Fourth"};
  for (uint8_t line = 1; line <= w.lines; ++line) LcdWriteLine(line, texts[line - 1]);
  for (uint8_t line = 1; line <= w.lines; ++line)
    EXPECT_EQ(pc.DisplayLine(line), Padded(texts[line - 1], size_t(w.length))) << "line " << int(line);
  EXPECT_EQ(CustomRows(3), std::string(kArrow, kArrow + 8));

  LcdGotoXY(2, 4);
  LcdCursorOn();
  uint8_t line = 0, column = 0;
  bool blinking = false;
  ASSERT_TRUE(Hd44780Cursor(line, column, blinking));
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 4);
  EXPECT_TRUE(blinking);
  LcdCursorOff();
  EXPECT_FALSE(Hd44780Cursor(line, column, blinking));
  LcdDisplayOff();
  EXPECT_EQ(pc.DisplayLine(1), std::string(size_t(w.length), ' '));
}

INSTANTIATE_TEST_SUITE_P(Wirings, ParallelWiringTest,
                         ::testing::Values(Wiring{16, 14, 1, false, 4, 20}, Wiring{16, 14, 1, true, 4, 20},
                                           Wiring{1, 0, 16, false, 2, 16}, Wiring{17, 0, 14, true, 2, 40},
                                           Wiring{14, 17, 16, true, 4, 20}, Wiring{1, 16, 17, false, 2, 20}));

struct ControlCase {
  int rs, rw, e;
  uint8_t dataHigh, dataLow, cmdHigh, cmdLow;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << "RS " << c.rs << " RW " << c.rw << " E " << c.e; }

class ControlValueTest : public DisplayTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlValueTest, FromThePinTables) {
  const ControlCase c = GetParam();
  LcdPanelConfig p;
  p.rs = c.rs;
  p.rw = c.rw;
  p.e = c.e;
  Start(p);
  LcdLoadConfig();
  EXPECT_EQ(CtrlDataHigh, c.dataHigh);
  EXPECT_EQ(CtrlDataLow, c.dataLow);
  EXPECT_EQ(CtrlCmdHigh, c.cmdHigh);
  EXPECT_EQ(CtrlCmdLow, c.cmdLow);
}

// RW_Pin 0 adds nothing for R/W; pins outside the tables give nothing.
INSTANTIATE_TEST_SUITE_P(Pins, ControlValueTest,
                         ::testing::Values(ControlCase{16, 14, 1, 0x06, 0x07, 0x02, 0x03},
                                           ControlCase{16, 0, 1, 0x04, 0x05, 0x00, 0x01},
                                           ControlCase{1, 17, 16, 0x0C, 0x08, 0x0D, 0x09},
                                           ControlCase{14, 0, 17, 0x00, 0x08, 0x02, 0x0A},
                                           ControlCase{16, 5, 40, 0x04, 0x04, 0x00, 0x00}));

struct TwinCase {
  int rs, rw, e, e2;
  bool fourBit;
};

void PrintTo(const TwinCase& c, std::ostream* os) {
  *os << "RS " << c.rs << " RW " << c.rw << " E " << c.e << " E2 " << c.e2 << (c.fourBit ? " 4-bit" : " 8-bit");
}

class TwoControllerTest : public DisplayTest, public ::testing::WithParamInterface<TwinCase> {
 protected:
  void SetUp() override {
    const TwinCase t = GetParam();
    p.lines = 4;
    p.length = 40;
    p.rs = t.rs;
    p.rw = t.rw;
    p.e = t.e;
    p.e2 = t.e2;
    p.fourBit = t.fourBit;
    Start(p);
    LcdLoadConfig();
    LcdInit();
    LcdClear();
  }
  LcdPanelConfig p;
};

// Lines 3 and 4 live on the second controller; writing them leaves lines 1
// and 2 (the first controller) exactly as they were, and commands for one
// controller never reach the other.
TEST_P(TwoControllerTest, LinesThreeAndFourOnTheSecondController) {
  LcdWriteLine(1, "one");
  LcdWriteLine(2, "two");
  const uint8_t firstAddr = Hd44780Controller(0).addr;
  LcdWriteLine(3, "three");
  LcdWriteLine(4, "four");
  EXPECT_EQ(pc.DisplayLine(1), Padded("one", 40));
  EXPECT_EQ(pc.DisplayLine(2), Padded("two", 40));
  EXPECT_EQ(pc.DisplayLine(3), Padded("three", 40));
  EXPECT_EQ(pc.DisplayLine(4), Padded("four", 40));
  EXPECT_EQ(Hd44780Controller(0).addr, firstAddr);
  EXPECT_TRUE(ParSecondSelected);

  LcdGotoXY(3, 7);
  LcdCursorOn();
  EXPECT_TRUE(Hd44780Controller(1).blinkOn);
  EXPECT_FALSE(Hd44780Controller(0).blinkOn);
  EXPECT_FALSE(Hd44780Controller(0).cursorOn);
  uint8_t line = 0, column = 0;
  bool blinking = false;
  ASSERT_TRUE(Hd44780Cursor(line, column, blinking));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(column, 7);

  LcdClear();
  for (uint8_t l = 1; l <= 4; ++l) EXPECT_EQ(pc.DisplayLine(l), std::string(40, ' '));
  EXPECT_FALSE(ParSecondSelected);
}

// A custom character goes to both controllers; the selection is what it was.
TEST_P(TwoControllerTest, DefineCharReachesBothControllers) {
  LcdGotoXY(4, 1);
  DefineArrow(5);
  EXPECT_TRUE(ParSecondSelected);
  EXPECT_EQ(CustomRows(5, 0), std::string(kArrow, kArrow + 8));
  EXPECT_EQ(CustomRows(5, 1), std::string(kArrow, kArrow + 8));
  LcdGotoXY(1, 1);
  LcdWriteChar(5);
  LcdGotoXY(4, 2);
  LcdWriteChar(5);
  EXPECT_EQ(pc.DisplayLine(1)[0], '\x05');
  EXPECT_EQ(pc.DisplayLine(4)[1], '\x05');
  LcdGotoXY(2, 1);
  DefineArrow(6);
  EXPECT_FALSE(ParSecondSelected);
}

INSTANTIATE_TEST_SUITE_P(Wirings, TwoControllerTest,
                         ::testing::Values(TwinCase{16, 14, 1, 17, false}, TwinCase{16, 14, 1, 17, true},
                                           TwinCase{1, 14, 16, 17, false}, TwinCase{17, 0, 16, 1, true},
                                           TwinCase{14, 0, 17, 16, false}));

// The cycles on the bus of a 4x40 panel: go to line 3, then a definition,
// second controller first, and nothing latched twice.
TEST_F(DisplayTest, TwoControllerBusCycles) {
  LcdPanelConfig p;
  p.lines = 4;
  p.length = 40;
  p.e = 16;
  p.e2 = 17;
  p.rs = 1;
  p.rw = 14;
  p.offsets[2] = 0;
  Start(p);
  LcdLoadConfig();
  PortRecorder rec;
  rec.Attach(0x378, 3);
  LcdGotoXY(3, 5);
  LcdWriteChar('A');
  LcdWriteChar('B');
  LcdDefineChar(2, 1, 2, 3, 4, 5, 6, 7, 8);
  LcdWriteChar('C');
  std::vector<BusCycle> want = {{2, false, 0x84}, {2, true, 'A'}, {2, true, 'B'}, {2, false, 0x50}};
  for (uint8_t r = 1; r <= 8; ++r) want.push_back({2, true, r});
  want.push_back({1, false, 0x50});
  for (uint8_t r = 1; r <= 8; ++r) want.push_back({1, true, r});
  want.push_back({2, true, 'C'});
  EXPECT_EQ(DecodeCycles(rec.writes, 0x378, p), want);
}

// Enable_Pin2 on a display that is not 4x40 is never driven: no control
// value ever touches its bit.
TEST_F(DisplayTest, SecondEnableIgnoredUnlessFourByForty) {
  for (auto [lines, length] : {std::pair{4, 20}, std::pair{2, 40}, std::pair{4, 16}}) {
    LcdPanelConfig p;
    p.lines = lines;
    p.length = length;
    p.rs = 16;
    p.rw = 14;
    p.e = 1;
    p.e2 = 17;
    pc.WriteFile("velklcd.cfg", LcdConfigText(p));
    pc.Start();
    LcdLoadConfig();
    EXPECT_EQ(ParEnablePin2, 0);
    PortRecorder rec;
    rec.Attach(0x378, 3);
    LcdInit();
    LcdClear();
    LcdGotoXY(uint8_t(lines), 2);
    LcdWriteText("x");
    LcdDefineChar(1, 1, 1, 1, 1, 1, 1, 1, 1);
    ASSERT_FALSE(rec.writes.empty());
    for (const PortRecorder::Write& w : rec.writes) {
      if (w.port == 0x37A) {
        EXPECT_EQ(w.value & 0x08, 0) << lines << "x" << length;
      }
    }
    PortDetach(0x378, 3);
  }
}

// Without LPTPort nothing is written to any port, and the console says so.
TEST_F(DisplayTest, NoLptPortWritesNothing) {
  LcdPanelConfig p;
  p.lptPort = 0;
  Start(p);
  PortRecorder rec;
  rec.Attach(0, 0x400);
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  LcdWriteLine(1, "nothing");
  DefineArrow(0);
  LcdCursorOn();
  LcdCursorOff();
  LcdDisplayOff();
  EXPECT_TRUE(rec.writes.empty());
  int said = 0;
  for (uint8_t row = 1; row <= 25; ++row)
    if (pc.ScreenRow(row).find("LPTPort") != std::string::npos) ++said;
  EXPECT_EQ(said, 1);
}

// The configured base address is used: a panel on 3BCh is written there.
TEST_F(DisplayTest, WritesGoToTheConfiguredPort) {
  LcdPanelConfig p;
  p.lptPort = 0x3BC;
  Start(p);
  PortRecorder rec;
  rec.Attach(0x3BC, 3);
  LcdLoadConfig();
  LcdGotoXY(1, 1);
  LcdWriteChar('Z');
  EXPECT_EQ(DecodeCycles(rec.writes, 0x3BC, p), (std::vector<BusCycle>{{1, false, 0x80}, {1, true, 'Z'}}));
  EXPECT_EQ(Devices().lpt[0].data, 0);
  for (const PortRecorder::Write& w : rec.writes) EXPECT_NE(w.port, 0x3BD);
}

// CharDelay lengthens a data pulse, ControlDelay a command pulse; 0 adds
// nothing. Four-bit writes pulse twice, and a command waits CharDelay between
// its halves.
TEST_F(DisplayTest, CountingLoopsSetThePulseLengths) {
  struct Case {
    int charDelay, controlDelay;
    bool fourBit;
    uint64_t charUs, commandUs;  // LcdWriteChar, LcdCursorOn
  };
  for (const Case& c : {Case{0, 0, false, 0, 0}, Case{100, 300, false, 100, 300}, Case{100, 300, true, 200, 700}}) {
    LcdPanelConfig p;
    p.charDelay = c.charDelay;
    p.controlDelay = c.controlDelay;
    p.fourBit = c.fourBit;
    pc.WriteFile("velklcd.cfg", LcdConfigText(p));
    pc.Start();
    LcdLoadConfig();
    uint64_t t0 = ClockNowUs();
    LcdWriteChar('a');
    EXPECT_EQ(ClockNowUs() - t0, c.charUs);
    t0 = ClockNowUs();
    LcdCursorOn();
    EXPECT_EQ(ClockNowUs() - t0, c.commandUs);
  }
}

}  // namespace
