// The pass-through serial port against a pseudo-terminal pair: bytes written
// on the far side reach the receiver's decoder through the UART's IRQ, the
// UART's format becomes the line's, DTR and RTS are passed on, and a far
// side that goes away closes the line with one console line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devices/board/uart.h"
#include "devices/serial/attach_tty.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/wait.h"
#include "remote/receiver.h"
#include "tests/support/sim_pc.h"

namespace {

class TtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    pc.Settings().lpt[0] = "";
    pc.Settings().com[0] = std::string("tty:") + name;
    pc.Start();
    IrMapClear();
    IrSetPort(1);
    testing::internal::CaptureStdout();
    IrInitX10();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    if (UartState(IrUart, 1)->inUse) UartClose(IrUart, 1);
    UartDetachAll();
    if (master >= 0) close(master);
    close(slave);
  }
  int master = -1, slave = -1;
  char name[128] = {};
  SimPc pc;
};

TEST_F(TtyTest, TheUartFormatBecomesTheLines) {
  // X10: 1200 baud, one stop bit (a pseudo-terminal keeps 8 data bits
  // whatever it is asked).
  termios t;
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B1200));
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  // A new format reaches the line when the program next uses it.
  UartSetFormat(IrUart, 1, 2400, 0, 8, 2);
  UartSend(IrUart, 1, 'x');
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(CSTOPB));
  // UartSetFormat raised DTR and RTS.
  EXPECT_GE(TtyModemCalls(1), 1u);
  EXPECT_EQ(TtyModemLines(1), 3);
  UartSetDtr(IrUart, 1, false);
  EXPECT_EQ(TtyModemLines(1), 2);
}

TEST_F(TtyTest, FarSideBytesReachTheDecoder) {
  ButtonMap[1] = {0x48, 0, 0x0102};
  ButtonCount = 1;
  ASSERT_EQ(write(master, "\x33\x01\x02", 3), 3);
  // The wait sleeps on the line (the virtual clock moves only by the wait's
  // own deadline) and the IRQ runs at its interrupt point.
  uint64_t before = ClockNowUs();
  while (PeekW(kBiosSeg, kBdaKbdHead) == PeekW(kBiosSeg, kBdaKbdTail) && ClockNowUs() - before < 1000000)
    PlatformWaitUntil(kNoDeadline);
  uint16_t key = 0;
  ASSERT_TRUE(BiosCheckKey(key));
  EXPECT_EQ(key, 0x4800);
}

TEST_F(TtyTest, WhatTheUartSendsGoesOnTheLine) {
  UartSend(IrUart, 1, 'I');
  UartSend(IrUart, 1, 'R');
  char got[2] = {};
  ASSERT_EQ(read(master, got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "IR");
}

// More bytes than the line's queue holds: each one waits for room on the
// line instead of being lost, while the far side reads them at its pace.
TEST_F(TtyTest, AFullLineMakesTheSenderWaitAndLosesNothing) {
  constexpr size_t kCount = 64 * 1024;
  std::vector<uint8_t> got;
  // A slow far side: small reads with a pause between them, so that the
  // sender fills the line's queue.
  std::thread reader([&] {
    uint8_t buf[64];
    while (got.size() < kCount) {
      // A line that stays silent this long has lost bytes: stop waiting.
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (size_t i = 0; i < kCount; ++i) UartSend(IrUart, 1, uint8_t(i % 251));
  reader.join();
  ASSERT_EQ(got.size(), kCount);
  for (size_t i = 0; i < kCount; ++i)
    if (got[i] != uint8_t(i % 251)) FAIL() << "byte " << i;
}

TEST_F(TtyTest, AFarSideThatGoesAwayClosesTheLineWithOneLine) {
  close(master);
  master = -1;
  testing::internal::CaptureStdout();
  // The wait wakes on the hang-up; the line is closed, so no later wait
  // wakes on it again (a wait would now sleep until a signal).
  PlatformWaitUntil(kNoDeadline);
  for (int i = 0; i < 5; ++i) InterruptPoint();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("COM1: ") + name + " is gone; the serial line is closed.\n");
  EXPECT_FALSE(TtyOpen(1));
  // The receiver stays; nothing more comes and the waits sleep on.
  EXPECT_TRUE(IrActive);
}

}  // namespace
