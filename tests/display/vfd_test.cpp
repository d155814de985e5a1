// The VFD driver, driven through the display front and watched on the
// emulated VFD (what the glass shows) or on a port recorder (the bus cycles).
#include <gtest/gtest.h>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/vfd.h"
#include "display/lcd.h"
#include "display/vfd.h"
#include "platform/machine/clock.h"
#include "tests/support/display_fixture.h"

namespace {

class VfdTest : public ::testing::Test {
 protected:
  LcdPanelConfig Start(int lines, int length, int rs = 16, int rw = 14, int e = 1, bool withPort = true) {
    LcdPanelConfig p;
    p.kind = 4;
    p.lines = lines;
    p.length = length;
    p.rs = rs;
    p.rw = rw;
    p.e = e;
    p.lptPort = withPort ? 888 : 0;
    pc.WriteFile("velklcd.cfg", LcdConfigText(p));
    pc.Settings().lpt[0] = "vfd";
    pc.Start();
    LcdLoadConfig();
    return p;
  }
  // The bus cycles of `body`, on a recorder in place of the module; the
  // module is back on the port afterwards, as it was.
  template <typename Body>
  std::vector<BusCycle> Cycles(const LcdPanelConfig& p, Body&& body) {
    PortRecorder rec;
    rec.Attach(0x378, 3);
    body();
    std::string error;
    EXPECT_TRUE(ParallelAttach(1, kAttachVfd, "", error)) << error;
    return DecodeCycles(rec.writes, 0x378, p);
  }
  static BusCycle Cmd(uint8_t v) { return {1, false, v}; }
  static BusCycle Data(uint8_t v) { return {1, true, v}; }
  SimPc pc;
};

// velk's start on the VFD: every line, a custom character and the cursor,
// whatever pins RS, R/W and E sit on.
TEST_F(VfdTest, TheGlassShowsWhatWasWritten) {
  struct Wiring {
    int rs, rw, e, lines, length;
  };
  for (const Wiring& w : {Wiring{16, 14, 1, 4, 20}, Wiring{1, 0, 16, 2, 40}, Wiring{14, 17, 16, 2, 16}}) {
    Start(w.lines, w.length, w.rs, w.rw, w.e);
    LcdInit();
    LcdClear();
    LcdDefineChar(6, 0, 4, 2, 31, 2, 4, 0, 0);
    const std::string texts[4] = {"First line", std::string("Arrow \x06 here", 12), "Third", "Fourth"};
    for (uint8_t line = 1; line <= w.lines; ++line) LcdWriteLine(line, texts[line - 1]);
    for (uint8_t line = 1; line <= w.lines; ++line)
      EXPECT_EQ(VfdLineText(line), Padded(texts[line - 1], size_t(w.length))) << w.rs << " line " << int(line);
    uint8_t rows[8];
    VfdCustomChar(6, rows);
    EXPECT_EQ(std::string(rows, rows + 8), std::string("\0\4\2\37\2\4\0\0", 8));
    LcdGotoXY(2, 4);
    LcdCursorOn();
    uint8_t line = 0, column = 0;
    ASSERT_TRUE(VfdCursor(line, column));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 4);
    // Clearing always leaves the cursor off.
    LcdClear();
    EXPECT_FALSE(VfdCursor(line, column));
    EXPECT_EQ(VfdLineText(1), std::string(size_t(w.length), ' '));
  }
}

// On a 2x20 display, go to line 2, column 5 sends 11h, 10h and 24.
TEST_F(VfdTest, GotoSendsTheLinearPosition) {
  const LcdPanelConfig p = Start(2, 20);
  EXPECT_EQ(Cycles(p, [] { LcdGotoXY(2, 5); }), (std::vector<BusCycle>{Cmd(0x11), Cmd(0x10), Cmd(24)}));
  LcdGotoXY(2, 5);
  LcdWriteChar('Q');
  EXPECT_EQ(VfdLineText(2), "    Q               ");
}

TEST_F(VfdTest, TheCommandSet) {
  const LcdPanelConfig p = Start(2, 20);
  EXPECT_EQ(Cycles(p, [] { LcdClear(); }), (std::vector<BusCycle>{Cmd(0x1F), Cmd(0x11), Cmd(0x14)}));
  EXPECT_EQ(Cycles(p, [] { LcdCursorOn(); }), (std::vector<BusCycle>{Cmd(0x13)}));
  EXPECT_EQ(Cycles(p, [] { LcdCursorOff(); }), (std::vector<BusCycle>{Cmd(0x14)}));
  EXPECT_EQ(Cycles(p, [] { LcdWriteChar('a'); }), (std::vector<BusCycle>{Data('a')}));
  EXPECT_EQ(Cycles(p, [] { LcdDefineChar(2, 1, 2, 3, 4, 5, 6, 7, 8); }),
            (std::vector<BusCycle>{Cmd(0x50), Data(1), Data(2), Data(3), Data(4), Data(5), Data(6), Data(7),
                                   Data(8)}));
  const uint64_t t0 = ClockNowUs();
  EXPECT_EQ(Cycles(p, [] { LcdInit(); }),
            (std::vector<BusCycle>{Cmd(0x3F), Cmd(0x3F), Cmd(0x3F), Cmd(0x08), Cmd(0x1F), Cmd(0x06), Cmd(0x14),
                                   Cmd(0x02), Cmd(0x11)}));
  // 1 ms and 50 ms of its own, 20 ms of the front.
  EXPECT_EQ(ClockNowUs() - t0, 71000u);
}

// RW_Pin 0 adds nothing for R/W to any control value.
TEST_F(VfdTest, ControlValuesFromThePinTables) {
  struct Case {
    int rs, rw, e;
    uint8_t dataHigh, dataLow, cmdHigh, cmdLow;
  };
  for (const Case& c : {Case{16, 14, 1, 0x06, 0x07, 0x02, 0x03}, Case{16, 0, 1, 0x04, 0x05, 0x00, 0x01},
                        Case{1, 17, 16, 0x0C, 0x08, 0x0D, 0x09}}) {
    Start(2, 20, c.rs, c.rw, c.e);
    EXPECT_EQ(VfdDataHigh, c.dataHigh) << c.rs << " " << c.rw << " " << c.e;
    EXPECT_EQ(VfdDataLow, c.dataLow);
    EXPECT_EQ(VfdCmdHigh, c.cmdHigh);
    EXPECT_EQ(VfdCmdLow, c.cmdLow);
  }
}

// A position off the glass leaves the cursor where it was.
TEST_F(VfdTest, APositionOffTheGlassIsIgnored) {
  Start(2, 20);
  LcdInit();
  LcdClear();
  LcdWriteText("ab");
  LcdGotoXY(3, 1);  // beyond lcdlines: the front sends nothing
  VfdWriteCommand(0x10);
  VfdWriteCommand(40);
  LcdWriteText("c");
  EXPECT_EQ(VfdLineText(1), Padded("abc", 20));
}

// Without LPTPort the driver writes to no port.
TEST_F(VfdTest, NoPortNoWrites) {
  Start(2, 20, 16, 14, 1, false);
  PortRecorder rec;
  rec.Attach(0x378, 3);
  LcdInit();
  LcdClear();
  LcdWriteLine(1, "x");
  EXPECT_TRUE(rec.writes.empty());
  std::string error;
  EXPECT_TRUE(ParallelAttach(1, kAttachVfd, "", error)) << error;
}

}  // namespace
