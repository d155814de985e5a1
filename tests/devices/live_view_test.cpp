// The live view of the display through the emulated HD44780: a driver writes
// to the controller through the parallel port, and the framed rows beside
// the PC screen are what a user sees on the glass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/setup/machine_setup.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

namespace {

constexpr uint16_t kData = 0x378;
constexpr uint16_t kControl = 0x37A;

// The default wiring (RS pin 16, R/W pin 14, E pin 1) seen from the port:
// pin 16 is control bit 2 as it is, pins 1 and 14 are bits 0 and 1 inverted.
void Write(bool rs, uint8_t v) {
  const uint8_t idle = uint8_t(0x02 | 0x01 | (rs ? 0x04 : 0));
  Out(kData, v);
  Out(kControl, uint8_t(idle & ~0x01));   // E high
  Out(kControl, idle);                    // E low: the controller takes it
}
void Command(uint8_t v) { Write(false, v); }
void Text(const std::string& s) {
  for (char c : s) Write(true, uint8_t(c));
}

class LiveViewTest : public ::testing::Test {
 protected:
  void Start(const char* geometry) {
    pc.Settings().lcdGeometry = geometry;
    pc.Start();
    Out(kControl, 0x03);
    for (uint8_t v : {0x38, 0x38, 0x38, 0x06, 0x01}) Command(v);
  }
  // Text, two custom characters and a ROM code above 7Fh on line 1, two
  // letters on line 2 and the cursor after them.
  void WriteKnownGlass(uint8_t displayControl) {
    Command(0x40);                                        // CGRAM character 0: all lit
    for (int r = 0; r < 8; ++r) Write(true, 0x1F);
    for (int r = 0; r < 8; ++r) Write(true, r < 4 ? 0x1F : 0x00);   // 1: top half
    Command(0x80);
    Text("Hi");
    Write(true, 0x00);
    Write(true, 0xE4);                                    // mu in the ROM, not CP437's Sigma
    Write(true, 0x01);
    Command(0xC0);
    Text("ok");
    Command(displayControl);
  }
  std::vector<std::string> Rows(uint16_t columns, uint16_t rows, uint64_t nowUs, ScreenPanel& panel) {
    EXPECT_TRUE(MachineGlassPanel(columns, rows, nowUs, panel));
    return panel.rows;
  }

  SimPc pc;
};

TEST_F(LiveViewTest, TheGlassIsDrawnAsTheUserSeesIt) {
  Start("2x16");
  WriteKnownGlass(0x0E);   // display on, underline cursor
  ScreenPanel panel;
  const std::vector<std::string> want = {
      "┌─HD44780 2x16───┐",
      "│Hi⣿μ⠛           │",
      "│ok \u0332             │",
      "└────────────────┘",
  };
  EXPECT_EQ(Rows(110, 30, 0, panel), want);
  // Beside the PC screen, which is shown whole.
  EXPECT_EQ(panel.panelRow, 1);
  EXPECT_EQ(panel.panelColumn, 82);
  EXPECT_EQ(panel.screenRows, 25);
  EXPECT_EQ(panel.screenColumns, 80);
  EXPECT_TRUE(panel.notice.empty());
  EXPECT_EQ(panel.nextChangeUs, ~uint64_t(0));   // nothing blinks
}

TEST_F(LiveViewTest, TheBlinkingCursorAlternatesWithTheUnderline) {
  Start("2x16");
  WriteKnownGlass(0x0F);   // display on, cursor and blink
  ScreenPanel panel;
  EXPECT_EQ(Rows(110, 30, 100000, panel)[2], "│ok█             │");
  EXPECT_EQ(panel.nextChangeUs, 410000u);   // the block goes dark at 409.6 ms
  EXPECT_EQ(Rows(110, 30, 500000, panel)[2], "│ok \u0332             │");
}

TEST_F(LiveViewTest, TheFrameNamesTheKindAndSize) {
  struct Case {
    const char* geometry;
    const char* top;
    size_t rows;
  } cases[] = {
      {"4x20", "┌─HD44780 4x20───────┐", 6},
      {"2x16", "┌─HD44780 2x16───┐", 4},
      {"1x8", "┌─HD44780┐", 3},   // the label cut to the glass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry);
    Start(c.geometry);
    ScreenPanel panel;
    const std::vector<std::string> rows = Rows(120, 40, 0, panel);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows[0], c.top);
  }
}

TEST_F(LiveViewTest, ATerminalTooSmallGetsTheNoticeAndTheDisplayFirst) {
  Start("4x20");
  ScreenPanel panel;
  Rows(80, 24, 0, panel);
  EXPECT_EQ(panel.notice.rfind("Terminal 80x24 is too small", 0), 0u) << panel.notice;
  EXPECT_EQ(panel.panelRow, 2);
  EXPECT_EQ(panel.screenRow, 8);
  EXPECT_EQ(panel.screenRows, 17);
  // Tall enough for the display under the screen.
  Rows(80, 31, 0, panel);
  EXPECT_TRUE(panel.notice.empty());
  EXPECT_EQ(panel.panelRow, 26);
  EXPECT_EQ(panel.screenRows, 25);
}

TEST_F(LiveViewTest, NoDisplayNoPanel) {
  pc.Settings().lpt[0] = "none";
  pc.Start();
  ScreenPanel panel;
  EXPECT_FALSE(MachineGlassPanel(110, 30, 0, panel));
}

}  // namespace
