// The emulated Serial-Parallel module, VFD and Gameboy, driven only through
// OUT to the parallel-port registers: what each takes off the wires, and
// their glass through the attachment table (the dumps and the live view).
#include <gtest/gtest.h>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/displays/gameboy.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/serpar.h"
#include "devices/displays/vfd.h"
#include "platform/machine/ports.h"
#include "tests/support/display_fixture.h"

namespace {

// One byte to the module as its lines carry it.
void WireByte(uint8_t b, bool clocked = true) {
  Out(0x378, 0);
  for (int bit = 7; bit >= 0; --bit) {
    const uint8_t data = (b >> bit) & 1 ? 0 : 2;
    Out(0x37A, uint8_t(data | 1));
    if (clocked) Out(0x37A, data);
    Out(0x37A, uint8_t(data | 1));
  }
  Out(0x378, 1);
}

void WireText(const std::string& text) {
  for (char ch : text) WireByte(uint8_t(ch));
}

class LptDisplayDeviceTest : public ::testing::Test {
 protected:
  void Start(const char* device, const std::string& lcdConfig = "") {
    if (!lcdConfig.empty()) pc.WriteFile("velklcd.cfg", lcdConfig);
    pc.Settings().lpt[0] = device;
    pc.Start();
  }
  SimPc pc;
};

// Escapes are the byte they stand for; a "\" followed by anything but three
// digits is text with what followed it.
TEST_F(LptDisplayDeviceTest, SerparEscapesAndPlainBackslashes) {
  Start("serpar");
  Out(0x37A, 1);  // clock low, as the driver's initialisation leaves it
  struct Case {
    std::string sent, shown;
  };
  for (const Case& c : {Case{"\\065\\066", "AB"}, Case{"\\12x", "\\12x"}, Case{"a\\", "a"}, Case{"\\\\049", "\\1"},
                        Case{"\\321", "A"}, Case{"\\254\\088x", "x"}}) {
    WireText("\\254\\088");  // the common set's clear
    WireText(c.sent);
    EXPECT_EQ(SerparLineText(1), Padded(c.shown, 20)) << c.sent;
  }
}

// A frame with no rising clock edge in it carries no byte.
TEST_F(LptDisplayDeviceTest, SerparFrameWithoutClockIsNoByte) {
  Start("serpar");
  Out(0x37A, 1);
  WireText("ab");
  WireByte('X', false);
  WireText("c");
  EXPECT_EQ(SerparLineText(1), Padded("abc", 20));
}

// The dumps and the live view take each device's glass from the table.
TEST_F(LptDisplayDeviceTest, EachGlassThroughTheTable) {
  struct Case {
    const char* device;
    const char* label;
    uint8_t lines, columns;
  };
  const std::string cfg = "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=16\r\n";
  for (const Case& c : {Case{"serpar", "Serial-Parallel 2x16", 2, 16}, Case{"vfd", "VFD 2x16", 2, 16},
                        Case{"gameboy", "Gameboy rows 5-11", 4, 20}}) {
    Start(c.device, cfg);
    std::string bytes, utf8;
    AttachmentDumpGlass(bytes, utf8);
    std::string blank;
    for (uint8_t i = 0; i < c.lines; ++i) blank += std::string(c.columns, ' ') + "\n";
    EXPECT_EQ(bytes, blank) << c.device;
    EXPECT_EQ(utf8, blank) << c.device;
    GlassRecord glass;
    ASSERT_TRUE(AttachmentFillGlass(glass, 0)) << c.device;
    EXPECT_EQ(glass.label, c.label);
    EXPECT_EQ(glass.lines, c.lines);
    EXPECT_EQ(glass.columns, c.columns);
    EXPECT_EQ(GlassRender(glass).size(), size_t(c.lines + 2));
  }
}

// The VFD takes its wiring from a VFD section of velklcd.cfg.
TEST_F(LptDisplayDeviceTest, VfdWiredFromTheDisplayConfiguration) {
  Start("vfd", "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=20\r\nLCD=V\r\n[V]\r\nLCDType=4\r\nRS_Pin=1\r\nRW_Pin=0\r\n"
               "Enable_Pin=16\r\n");
  // RS on pin 1 (bit 0 cleared = high), E on pin 16 (bit 2 set = high).
  Out(0x378, 'Z');
  Out(0x37A, 0x04);
  Out(0x37A, 0x00);
  EXPECT_EQ(VfdLineText(1), Padded("Z", 20));
}

}  // namespace

namespace {

// A shared machine file may still hold the glass of the display an earlier
// run had: the dumps and the live view show the one on the port now.
TEST_F(LptDisplayDeviceTest, TheDisplayOnThePortNowIsTheOneShown) {
  Start("hd44780");
  std::string error;
  ASSERT_TRUE(ParallelAttach(1, kAttachSerpar, "", error)) << error;
  Out(0x37A, 1);
  WireText("now");
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  EXPECT_EQ(bytes.substr(0, 21), Padded("now", 20) + "\n");
  GlassRecord glass;
  ASSERT_TRUE(AttachmentFillGlass(glass, 0));
  EXPECT_EQ(glass.label, "Serial-Parallel 4x20");
}

}  // namespace

namespace {

// Whatever arrives on the wires (here every register value in a fixed
// pseudo-random order, on a glass of each size), each device keeps its glass
// whole: every line its length, the cursor on the glass.
TEST_F(LptDisplayDeviceTest, AnyWritesKeepTheGlassWhole) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  for (const char* device : {"serpar", "vfd", "gameboy"}) {
    for (const char* size : {"1x1", "2x16", "4x40"}) {
      pc.Settings().lcdGeometry = size;
      Start(device);
      for (int i = 0; i < 20000; ++i) {
        const uint8_t v = next();
        Out(v & 0x80 ? 0x37A : 0x378, next());
        // Now and then a byte of the stream as a driver sends it.
        if (v < 8) WireByte(next());
      }
      GlassRecord glass;
      ASSERT_TRUE(AttachmentFillGlass(glass, 0)) << device;
      ASSERT_GE(glass.lines, 1);
      EXPECT_LE(glass.cursorLine, glass.lines) << device << " " << size;
      EXPECT_LE(glass.cursorColumn, glass.columns) << device << " " << size;
      std::string bytes, utf8;
      AttachmentDumpGlass(bytes, utf8);
      EXPECT_EQ(bytes.size(), size_t(glass.lines) * (glass.columns + 1u)) << device << " " << size;
    }
  }
}

}  // namespace
