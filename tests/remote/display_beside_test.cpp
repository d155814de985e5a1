// The receiver beside a serial display: each has its own instance of the
// UART layer, both open on their own ports at once, and the display's bytes
// never reach the receiver while the receiver's presses still make keys.
#include <gtest/gtest.h>

#include <string>

#include "devices/board/uart.h"
#include "devices/displays/lcd_serial.h"
#include "devices/serial/x10.h"
#include "display/lcd.h"
#include "display/serial_lcd.h"
#include "platform/bios/keyboard.h"
#include "remote/receiver.h"
#include "tests/support/sim_pc.h"

namespace {

// A 4x20 serial module on COM1 with the usual backpack command set.
constexpr char kSerialDisplay[] =
    "[LCD Settings]\r\nlcdlines=4\r\nlcdlength=20\r\nLCD=Module\r\n"
    "[Module]\r\nLCDType=2\r\nComport=1\r\nBaudRate=19200\r\nCommandChar=254\r\nClearScreen=88\r\n"
    "GotoXY=71\r\nStartRow=1\r\nStartColumn=1\r\nCustomChar=78\r\n";

TEST(DisplayBesideTest, TheReceiverInstanceNeverSeesTheDisplaysBytes) {
  SimPc pc;
  pc.WriteFile("velklcd.cfg", kSerialDisplay);
  pc.Settings().lpt[0] = "";
  pc.Settings().com[0] = "lcd-serial";
  pc.Settings().com[1] = "x10";
  pc.Start();
  LcdLoadConfig();
  IrMapClear();
  ButtonMap[1] = {0x48, 0, 0x0102};
  ButtonCount = 1;
  IrSetPort(2);
  testing::internal::CaptureStdout();
  IrInitX10();
  LcdInit();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Initializing X10 device on comport 2\n");
  // Each instance has its own port open, and only that one.
  EXPECT_TRUE(UartState(LcdUart, 1)->inUse);
  EXPECT_FALSE(UartState(LcdUart, 2)->inUse);
  EXPECT_TRUE(UartState(IrUart, 2)->inUse);
  EXPECT_FALSE(UartState(IrUart, 1)->inUse);
  LcdClear();
  LcdWriteLine(1, "Both open");
  UartPoll();
  EXPECT_EQ(LcdSerialLineText(1), "Both open           ");
  EXPECT_FALSE(UartDataReady(IrUart, 1));
  EXPECT_FALSE(UartDataReady(IrUart, 2));
  // A press still makes its key.
  const uint8_t press[kX10PressBytes] = {0x33, 0x01, 0x02};
  ASSERT_TRUE(X10Press(2, press));
  UartPoll();
  uint16_t key = 0;
  ASSERT_TRUE(BiosCheckKey(key));
  EXPECT_EQ(key, 0x4800);
  // The display's own instance refuses its port a second time.
  testing::internal::CaptureStdout();
  UartOpen(LcdUart, 1, 100, 0);
  IrShutOff();
  LcdClose();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "UART Error: Error activating comport 1!\nIR device shut off.\nSerial Comport Closed.\n");
  UartDetachAll();
}

}  // namespace
