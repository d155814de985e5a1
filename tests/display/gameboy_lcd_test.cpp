// The Gameboy driver, driven through the display front and watched on the
// emulated Gameboy (its screen rows) or on a recorder of the data register
// (the bytes its clocked bits make, decoded here on their own).
#include <gtest/gtest.h>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/gameboy.h"
#include "devices/displays/glass_view.h"
#include "display/gameboy_lcd.h"
#include "display/lcd.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"
#include "tests/support/display_fixture.h"

namespace {

// The data register as a latch that reads back, with the bytes its lines
// carry: bit 0 taken on each rising edge of bit 1, eight to a byte.
struct DataLatch {
  uint8_t data = 0;
  std::vector<uint8_t> bytes;
  int shift = 0, bits = 0;
  std::vector<uint64_t> byteEndsUs;

  static uint8_t Read(void* self, uint16_t port) {
    return port == 0x378 ? static_cast<DataLatch*>(self)->data : 0xFF;
  }
  static void Write(void* self, uint16_t port, uint8_t value) {
    DataLatch& l = *static_cast<DataLatch*>(self);
    if (port != 0x378) return;
    if ((value & 2) && !(l.data & 2)) {
      l.shift = ((l.shift << 1) | (value & 1)) & 0xFF;
      if (++l.bits == 8) {
        l.bytes.push_back(uint8_t(l.shift));
        l.bits = 0;
      }
    }
    l.data = value;
  }
};

class GameboyTest : public ::testing::Test {
 protected:
  void Start() {
    pc.WriteFile("velklcd.cfg",
                 "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Gameboy\r\n[Gameboy]\r\nLCDType=3\r\n");
    pc.Settings().lpt[0] = "gameboy";
    pc.Start();
    LcdLoadConfig();
  }
  // The bytes of `body`, on a latch in place of the Gameboy; the Gameboy is
  // back on the port afterwards, as it was.
  template <typename Body>
  std::vector<uint8_t> Sent(Body&& body) {
    DataLatch latch;
    PortAttach(0x378, 3, PortDevice{DataLatch::Read, DataLatch::Write, &latch});
    body();
    std::string error;
    EXPECT_TRUE(ParallelAttach(1, kAttachGameboy, "", error)) << error;
    return latch.bytes;
  }
  SimPc pc;
};

using Bytes = std::vector<uint8_t>;

TEST_F(GameboyTest, TheMessages) {
  Start();
  EXPECT_EQ(Sent([] {
              LcdClear();
              LcdWriteChar('A');
            }),
            (Bytes{0, 3, 0, 5, 4, 65}));
  EXPECT_EQ(Sent([] { GbSelectLine(2); }), (Bytes{1, 7}));
  EXPECT_EQ(Sent([] { LcdGotoXY(4, 12); }), (Bytes{3, 11, 11}));
  const Bytes line = Sent([] { LcdWriteLine(3, "Twenty characters!!!"); });
  ASSERT_EQ(line.size(), 23u);
  EXPECT_EQ(Bytes(line.begin(), line.begin() + 4), (Bytes{1, 9, 2, 'T'}));
  // The cursor copy follows the string: the next character goes after it.
  EXPECT_EQ(Sent([] { LcdWriteChar('x'); }), (Bytes{3, 20, 9, 4, 'x'}));
}

// A byte is 8 x 2 ms of clocking and 40 ms for the Gameboy to draw it.
TEST_F(GameboyTest, AByteTakesFiftySixMilliseconds) {
  Start();
  const uint64_t t0 = ClockNowUs();
  GbSendByte(0x5A);
  EXPECT_EQ(ClockNowUs() - t0, 56000u);
  // No start-up: the front's 20 ms only.
  const uint64_t t1 = ClockNowUs();
  LcdInit();
  EXPECT_EQ(ClockNowUs() - t1, 20000u);
}

// velk's lines on the Gameboy: rows 5, 7, 9 and 11 of its screen, the rows
// between them blank.
TEST_F(GameboyTest, LinesAreDrawnOnEverySecondRow) {
  Start();
  LcdClear();
  const char* texts[4] = {"Start Menu", "> Search", "  Playlists", "  Quit"};
  for (uint8_t line = 1; line <= 4; ++line) LcdWriteLine(line, texts[line - 1]);
  LcdGotoXY(2, 12);
  LcdWriteChar('<');
  for (uint8_t line = 1; line <= 4; ++line)
    EXPECT_EQ(GameboyRowText(uint8_t(line * 2 + 3)), GameboyLineText(line));
  EXPECT_EQ(GameboyLineText(1), Padded("Start Menu", 20));
  EXPECT_EQ(GameboyLineText(2), Padded("> Search   <", 20));
  EXPECT_EQ(GameboyLineText(4), Padded("  Quit", 20));
  for (uint8_t row : {0, 4, 6, 8, 10, 12, 17}) EXPECT_EQ(GameboyRowText(row), std::string(20, ' ')) << int(row);
  GlassRecord glass;
  ASSERT_TRUE(GameboyGlass(glass, 0));
  EXPECT_EQ(glass.lines, 4);
  EXPECT_EQ(glass.columns, 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(glass.codes[2]), 11), "  Playlists");
  LcdClear();
  EXPECT_EQ(GameboyLineText(1), std::string(20, ' '));
}

// A text byte 0 to 4 would start a message on the Gameboy: it goes as a
// blank, and the rest of the line still shows.
TEST_F(GameboyTest, MessageCodesInTextGoAsBlanks) {
  Start();
  LcdClear();
  const std::string text("Bar \x01\x03 end", 10);
  EXPECT_EQ(Sent([&] { LcdWriteLine(1, text); }), (Bytes{1, 5, 2, 'B', 'a', 'r', ' ', ' ', ' ', ' ', 'e', 'n', 'd'}));
  LcdWriteLine(1, text);
  EXPECT_EQ(GameboyLineText(1), Padded("Bar    end", 20));
}

// A byte cut short is dropped after the pause: the next byte is whole.
TEST_F(GameboyTest, ACutByteDoesNotShiftTheNext) {
  Start();
  LcdClear();
  for (int bit = 0; bit < 3; ++bit) {
    Out(0x378, 1);
    Out(0x378, 3);
    Delay(1);
    Out(0x378, 1);
    Delay(1);
  }
  Delay(40);
  LcdWriteLine(1, "whole");
  EXPECT_EQ(GameboyLineText(1), Padded("whole", 20));
}

}  // namespace
