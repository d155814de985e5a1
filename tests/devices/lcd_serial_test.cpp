// The emulated serial module on its own: the bytes it takes (fed straight to
// it, or written to the UART as a driver does), what its glass keeps, its
// command set without a serial section in velklcd.cfg, one module on a
// machine, and a module left out of range in a shared machine file.
#include <gtest/gtest.h>

#include <string>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/displays/glass_view.h"
#include "devices/displays/lcd_serial.h"
#include "devices/setup/machine_setup.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

namespace {

class LcdSerialTest : public ::testing::Test {
 protected:
  // A 2x8 module on COM1 with the usual command set (no serial section).
  void SetUp() override {
    pc.WriteFile("velklcd.cfg", "[LCD Settings]\r\nlcdlines=2\r\nlcdlength=8\r\nLCD=Panel\r\n[Panel]\r\nLCDType=1\r\n");
    pc.Settings().lpt[0] = "";
    pc.Settings().com[0] = "lcd-serial";
    pc.Start();
  }
  void TearDown() override { UartDetachAll(); }
  void Feed(const std::string& bytes) {
    for (char c : bytes) LcdSerialReceive(uint8_t(c), true);
  }
  SimPc pc;
};

TEST_F(LcdSerialTest, WithoutASerialSectionItObeysTheUsualCommandSet) {
  const SerialLcdModule& m = LcdSerialModule();
  EXPECT_EQ(m.lines, 2);
  EXPECT_EQ(m.length, 8);
  EXPECT_EQ(m.commandChar, 0xFE);
  // Written through the UART at 19200 8N1, as a driver does.
  Out(0x3FB, 0x80);
  Out(0x3F8, 6);
  Out(0x3F9, 0);
  Out(0x3FB, 0x03);
  for (int b : {0xFE, 0x58, 0x61, 0x62, 0xFE, 0x47, 3, 2, 0x63, 0xFE, 0x4A, 0xFE, 0x53}) Out(0x3F8, uint8_t(b));
  EXPECT_EQ(LcdSerialLineText(1), "ab      ");
  EXPECT_EQ(LcdSerialLineText(2), "  c     ");
  GlassRecord glass;
  ASSERT_TRUE(AttachmentFillGlass(glass, 0));
  EXPECT_EQ(glass.cursorLine, 2);
  EXPECT_EQ(glass.cursorColumn, 4);
  EXPECT_TRUE(glass.cursorOn);
  EXPECT_TRUE(glass.blinkOn);
  // At 9600 baud the module hears only garbage, and keeps its glass.
  Out(0x3FB, 0x80);
  Out(0x3F8, 12);
  Out(0x3FB, 0x03);
  Out(0x3F8, 0xFE);
  Out(0x3F8, 0x58);
  EXPECT_EQ(LcdSerialLineText(1), "ab      ");
}

TEST_F(LcdSerialTest, TextRunsOnToTheNextLineAndBadPositionsAreIgnored) {
  Feed("123456789");
  EXPECT_EQ(LcdSerialLineText(1), "12345678");
  EXPECT_EQ(LcdSerialLineText(2), "9       ");
  Feed("\xFE\x47\x09\x01" "x");  // column 9 of 8: the cursor stays
  Feed("\xFE\x47\x01\x03" "y");  // line 3 of 2
  EXPECT_EQ(LcdSerialLineText(2), "9xy     ");
  Feed(std::string("\xFE\x47\x08\x02" "z", 5));  // the last cell, then round to the top
  Feed("w");
  EXPECT_EQ(LcdSerialLineText(2), "9xy    z");
  EXPECT_EQ(LcdSerialLineText(1), "w2345678");
}

TEST_F(LcdSerialTest, CustomCharactersAndUnknownCommands) {
  Feed(std::string("\xFE\x4E\x03\x1F\x00\x11\x00\x11\x00\x1F\x00", 11));
  Feed(std::string("\x03", 1));
  Feed("\xFE\x99" "k");  // a command it does not know: ignored, text goes on
  const SerialLcdModule& m = LcdSerialModule();
  EXPECT_EQ(m.custom[3][0], 0x1F);
  EXPECT_EQ(m.custom[3][2], 0x11);
  EXPECT_EQ(LcdSerialLineText(1), std::string("\x03k      ", 8));
  std::string bytes, utf8;
  AttachmentDumpGlass(bytes, utf8);
  EXPECT_EQ(bytes, std::string("\x03k      \n        \n", 18));
}

TEST(LcdSerialMachineTest, OnlyOneModuleOnAMachine) {
  SimPc pc;
  pc.Settings().lpt[0] = "";
  pc.Settings().com[0] = "lcd-serial";
  pc.Settings().com[2] = "lcd-serial";
  std::string error;
  EXPECT_FALSE(MachineStartFromRecord(error));
  EXPECT_EQ(error,
            "VELK_COM3=lcd-serial cannot be attached: only one lcd-serial can be attached, and VELK_COM1 has it "
            "already");
  UartDetachAll();
}

TEST_F(LcdSerialTest, AModuleOutOfRangeInAMachineFileIsRefused) {
  MachineBlock copy = Machine();
  SerialLcdModule& m = reinterpret_cast<DeviceArea*>(copy.devices)->lcdSerial;
  std::string why;
  EXPECT_TRUE(MachineBlockValid(copy, why)) << why;
  m.cursorColumn = 9;  // beyond the 8 columns
  EXPECT_FALSE(MachineBlockValid(copy, why));
  EXPECT_EQ(why, "serial display module out of range");
}

}  // namespace
