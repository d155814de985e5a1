// The display front: configuration, dispatch by kind, the PC-screen mirror
// and the status panel.
#include <gtest/gtest.h>

#include <set>

#include "display/lcd.h"
#include "display/parallel_lcd.h"
#include "platform/bios/console.h"
#include "platform/machine/clock.h"
#include "tests/support/display_fixture.h"

namespace {

// Puts a newline after each of the 25 rows, so a search finds a message on whichever row it was
// printed, provided it sits whole within one row.
std::string ScreenText(const SimPc& pc) {
  std::string all;
  for (uint8_t row = 1; row <= 25; ++row) all += pc.ScreenRow(row) + "\n";
  return all;
}

TEST_F(DisplayTest, MissingConfigEndsTheProgram) {
  pc.Start();
  EXPECT_EQ(ExitCodeOf([] { LcdLoadConfig(); }), 1);
  EXPECT_NE(ScreenText(pc).find("Error opening LCD config file: velklcd.cfg!"), std::string::npos);
}

TEST_F(DisplayTest, ReadsGeometryAndKindFromTheNamedSection) {
  LcdPanelConfig p;
  p.lines = 4;
  p.length = 20;
  Start(p);
  LcdLoadConfig();
  EXPECT_EQ(LcdLines, 4);
  EXPECT_EQ(LcdLength, 20);
  EXPECT_EQ(LcdType, 1);
  EXPECT_EQ(ParDataPort, 0x378);
  EXPECT_EQ(ParControlPort, 0x37A);
  EXPECT_EQ(ParRsPin, 16);  // not the RS_Pin of the other section
}

TEST_F(DisplayTest, ASizeBeyondTheDisplayFrontIsRefusedAtLoad) {
  struct Case {
    std::string lines, length;
    const char* refused;   // the key named, nullptr: accepted
  } cases[] = {
      {"255", "20", "lcdlines must be 0 to 4!"},   {"-1", "20", "lcdlines must be 0 to 4!"},
      {"65535", "20", "lcdlines must be 0 to 4!"}, {"5", "20", "lcdlines must be 0 to 4!"},
      {"4", "81", "lcdlength must be 0 to 80!"},   {"4", "-1", "lcdlength must be 0 to 80!"},
      {"2", "255", "lcdlength must be 0 to 80!"},  {"4", "80", nullptr},
      {"0", "0", nullptr},                         {"1", "40", nullptr},
  };
  // The cases probe both edges: 4 lines and 80 columns load, 5 and 81 do not. 0 by 0 is accepted,
  // and negative numbers get the same message as ones that are too large.
  for (const Case& c : cases) {
    pc.WriteFile("velklcd.cfg", "[LCD Settings]\r\nlcdlines=" + c.lines + "\r\nlcdlength=" + c.length + "\r\n");
    pc.Start();
    const int code = ExitCodeOf([] { LcdLoadConfig(); });
    const std::string screen = ScreenText(pc);
    if (c.refused == nullptr) {
      // ExitCodeOf gives -1 when the call returned without ending the program; the loaded sizes
      // are compared only then.
      EXPECT_EQ(code, -1) << c.lines << "x" << c.length;
      EXPECT_EQ(LcdLines, std::stoi(c.lines));
      EXPECT_EQ(LcdLength, std::stoi(c.length));
      continue;
    }
    EXPECT_EQ(code, 1) << c.lines << "x" << c.length;
    EXPECT_NE(screen.find(std::string("Error in LCD config file velklcd.cfg: ") + c.refused), std::string::npos)
        << c.lines << "x" << c.length << "\n" << screen;
  }
}

class KindWithoutDriverTest : public DisplayTest, public ::testing::WithParamInterface<int> {};

// Kind 5 and kinds outside 1 to 6 touch no port in any operation, while
// the mirror and the status panel work as for any display.
TEST_P(KindWithoutDriverTest, TouchesNoPortButMirrors) {
  LcdPanelConfig p;
  p.kind = GetParam();
  Start(p);
  PortRecorder rec;
  // Covers ports 0 to 3FFh and is attached before loading, so a write made while the configuration
  // is read would be caught too.
  rec.Attach(0, 0x400);
  LcdLoadConfig();
  EXPECT_EQ(ParDataPort, 0);  // the driver's keys were not read
  ScreenEcho = true;
  const uint64_t t0 = ClockNowUs();
  LcdInit();
  EXPECT_EQ(ClockNowUs() - t0, 20000u);
  LcdClear();
  LcdWriteLine(1, "top");
  LcdGotoXY(2, 3);
  LcdWriteText("mirror");
  LcdWriteChar('c');
  LcdDefineChar(0, 1, 2, 3, 4, 5, 6, 7, 8);
  LcdCursorOn();
  LcdCursorOff();
  LcdDisplayOff();
  LcdClose();
  EXPECT_TRUE(rec.writes.empty());
  EXPECT_EQ(pc.ScreenRow(1).substr(32, 3), "top");
  EXPECT_EQ(pc.ScreenRow(2).substr(34, 6), "mirror");
  const std::string name = GetParam() == 5 ? "PICanLCD" : "";
  // The panel text starts after the 18 logo columns, which leaves 80 - 18 = 62 to pad. A kind
  // without a name ends the sentence in blanks.
  EXPECT_EQ(pc.ScreenRow(9).substr(18), Padded("2x16 LCD connected to " + name, 62));
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindWithoutDriverTest, ::testing::Values(0, 5, 7, 255));

// A line beyond the display moves neither the display cursor nor the mirror.
TEST_F(DisplayTest, GotoBeyondTheLastLineIsIgnored) {
  LcdPanelConfig p;
  Start(p);
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  ScreenEcho = true;
  LcdGotoXY(1, 5);
  EXPECT_EQ(ConWhereX(), 5 + 32);
  EXPECT_EQ(ConWhereY(), 1);
  LcdGotoXY(3, 1);
  LcdGotoXY(200, 9);
  EXPECT_EQ(ConWhereX(), 5 + 32);
  EXPECT_EQ(ConWhereY(), 1);
  // Shows where the display's own cursor stayed, which the console position cannot tell: column 5
  // is offset 4 on the glass and 32 + 4 = 36 on the mirror.
  LcdWriteText("ab");
  EXPECT_EQ(pc.DisplayLine(1), "    ab          ");
  EXPECT_EQ(pc.ScreenRow(1).substr(36, 2), "ab");
}

// The display gets at most a line's worth; the mirror the whole text. On a
// 4x20 glass a longer write would run on into line 3.
TEST_F(DisplayTest, WriteTextCutToTheLineButMirroredWhole) {
  LcdPanelConfig p;
  p.lines = 4;
  p.length = 20;
  Start(p);
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  ScreenEcho = true;
  // 25 letters, five more than a line holds: the glass stops at "t", while the mirror, starting at
  // offset (80 - 20) / 2 = 30, runs on to offset 54.
  const std::string text = "abcdefghijklmnopqrstuvwxy";
  LcdWriteLine(1, text);
  EXPECT_EQ(pc.DisplayLine(1), text.substr(0, 20));
  EXPECT_EQ(pc.DisplayLine(3), std::string(20, ' '));
  EXPECT_EQ(pc.ScreenRow(1).substr(30, 25), text);
}

TEST_F(DisplayTest, WriteLineKeepsWhatFollowsTheText) {
  LcdPanelConfig p;
  Start(p);
  LcdLoadConfig();
  LcdInit();
  LcdClear();
  LcdWriteLine(2, "Hello world");
  // Replaces only its own two cells and pads nothing: "He" becomes "Hi", and "llo world" stays
  // from column 3.
  LcdWriteLine(2, "Hi");
  EXPECT_EQ(pc.DisplayLine(2), Padded("Hillo world", 16));
}

TEST_F(DisplayTest, StatusPanelUnderTheMirror) {
  pc.Settings().startTimeSec = 9 * 3600 + 5 * 60 + 7;
  LcdPanelConfig p;
  p.lines = 4;
  p.length = 20;
  Start(p);
  LcdLoadConfig();
  ConWriteLine("start-up text");
  ScreenEcho = true;
  // With the mirror on, a clear also wipes the PC screen, so the start-up text must be gone, and
  // draws the panel from row 8 down.
  LcdClear();
  const std::string line(80, '\xC4');
  EXPECT_EQ(pc.ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(pc.ScreenRow(8), line);
  EXPECT_EQ(pc.ScreenRow(9).substr(18), Padded("4x20 LCD connected to Parallel Port", 62));
  EXPECT_NE(pc.ScreenRow(10)[18], ' ');  // the credit line starts in column 19
  EXPECT_EQ(pc.ScreenRow(11).substr(18), Padded("Version 1.49b2 (04/02/2004)", 62));
  EXPECT_EQ(pc.ScreenRow(12), std::string(80, ' '));
  // The clock's 8 characters sit inside the closing rule: 34 + 8 + 38 = 80 columns.
  EXPECT_EQ(pc.ScreenRow(13), line.substr(0, 34) + "09:05:07" + line.substr(0, 38));

  // The logo: blocks and blanks only in columns 1 to 15, blanks to 18.
  std::set<uint8_t> glyphs;
  for (uint8_t row = 9; row <= 11; ++row) {
    const std::string logo = pc.ScreenRow(row).substr(0, 18);
    EXPECT_EQ(logo.substr(15), "   ");
    // The blank offsets 3, 7 and 11 part the 15 logo columns into four groups of three.
    EXPECT_EQ(logo[3], ' ');
    EXPECT_EQ(logo[7], ' ');
    EXPECT_EQ(logo[11], ' ');
    for (char c : logo)
      if (c != ' ') glyphs.insert(uint8_t(c));
  }
  // The sets must be equal: a foreign code fails the test, and so does any of the five block codes
  // missing from all three rows.
  EXPECT_EQ(glyphs, (std::set<uint8_t>{219, 220, 221, 222, 223}));
}

TEST_F(DisplayTest, StatusPanelLeavesTheCursorWhereItWas) {
  LcdPanelConfig p;
  Start(p);
  LcdLoadConfig();
  ConGotoXY(7, 3);
  // The panel is written far below row 3, so the cursor has to be put back, or the next console
  // output would land in the panel.
  LcdDrawStatusPanel();
  EXPECT_EQ(ConWhereX(), 7);
  EXPECT_EQ(ConWhereY(), 3);
  EXPECT_EQ(pc.ScreenRow(8), std::string(80, '\xC4'));
}

// With the mirror off the PC screen is the console's alone.
TEST_F(DisplayTest, NoMirrorLeavesThePcScreenAlone) {
  LcdPanelConfig p;
  Start(p);
  LcdLoadConfig();
  LcdInit();
  ConGotoXY(1, 1);
  ConWrite("keep me");
  ScreenEcho = false;
  // With the mirror off, a clear must skip both the wipe and the panel: "keep me" stays on row 1
  // and row 8 gets no rule.
  LcdClear();
  LcdWriteLine(1, "display only");
  EXPECT_EQ(pc.ScreenRow(1), Padded("keep me", 80));
  EXPECT_EQ(pc.ScreenRow(8), std::string(80, ' '));
  EXPECT_EQ(pc.DisplayLine(1), Padded("display only", 16));
}

// LcdInit adds 20 ms to whatever the driver's start-up takes.
TEST_F(DisplayTest, InitWaitsTwentyMillisecondsAfterTheDriver) {
  struct Case {
    int kind, lines, length;
    bool fourBit;
    uint64_t us;
  };
  // Each time includes the 20 ms: a 2x16 leaves 51 ms for the driver in 8-bit mode and 60 ms in
  // 4-bit mode. A 4x40 adds 2 ms or 10 ms to that, and the kinds without a driver add nothing.
  for (const Case& c : {Case{1, 2, 16, false, 71000}, Case{1, 2, 16, true, 80000}, Case{1, 4, 40, false, 73000},
                        Case{1, 4, 40, true, 90000}, Case{5, 2, 16, false, 20000}, Case{0, 2, 16, false, 20000}}) {
    LcdPanelConfig p;
    p.kind = c.kind;
    p.lines = c.lines;
    p.length = c.length;
    p.fourBit = c.fourBit;
    p.e2 = 17;
    pc.WriteFile("velklcd.cfg", LcdConfigText(p));
    pc.Start();
    LcdLoadConfig();
    const uint64_t t0 = ClockNowUs();
    LcdInit();
    EXPECT_EQ(ClockNowUs() - t0, c.us) << c.kind << " " << c.lines << "x" << c.length << " 4bit " << c.fourBit;
  }
}

}  // namespace
