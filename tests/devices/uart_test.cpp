// The serial ports and the interrupt controllers: registers, what reaches
// the device on the line, when a received byte raises its IRQ, and the
// emulated receivers' power, handshake and presses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/pic.h"
#include "devices/board/uart.h"
#include "devices/host/host_press.h"
#include "devices/serial/irman.h"
#include "devices/serial/remote_presses.h"
#include "devices/serial/x10.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"
#include "tests/support/sim_pc.h"

namespace {

// A device of the test's own: records what the UART sends, sends what the
// test queues.
std::vector<uint8_t> gSent;
std::vector<uint8_t> gLines;
std::vector<uint8_t> gToSend;

void FakeWrite(uint8_t, uint8_t b) { gSent.push_back(b); }
void FakeLines(uint8_t, uint8_t lines) { gLines.push_back(lines); }
bool FakeRead(uint8_t, uint8_t& b) {
  if (gToSend.empty()) return false;
  b = gToSend.front();
  gToSend.erase(gToSend.begin());
  return true;
}

const Attachment kFake = {.name = "fake", .form = "fake", .ports = kAttachSerial, .single = false,
                          .parse = nullptr, .checkSettings = nullptr, .attach = nullptr, .detach = nullptr,
                          .writeData = nullptr, .writeControl = nullptr, .readStatus = nullptr,
                          .readData = nullptr, .serialWrite = FakeWrite, .serialModemControl = FakeLines,
                          .serialRead = FakeRead, .tick = nullptr, .dumpGlass = nullptr};

std::vector<uint8_t> gIrqBytes;
uint16_t gIrqBase = 0x3F8;
void ReadingHandler() {
  Out(0x20, 0x20);
  gIrqBytes.push_back(In(gIrqBase));
}

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSent.clear();
    gLines.clear();
    gToSend.clear();
    gIrqBytes.clear();
    gIrqBase = 0x3F8;
    pc.Settings().lpt[0] = "";
    pc.Start();
  }
  void TearDown() override { UartDetachAll(); }

  // The receive interrupt of COM n switched on as a program does it.
  void Enable(uint16_t base, uint8_t irq) {
    Out(uint16_t(base + 1), 0x01);
    Out(uint16_t(base + 4), 0x0B);
    Out(0x21, uint8_t(In(0x21) & ~(1u << irq)));
    SetIntVec(uint8_t(irq + 8), ReadingHandler);
  }

  SimPc pc;
};

TEST_F(UartTest, RegistersDivisorLatchAndStatus) {
  std::string error;
  ASSERT_TRUE(UartAttach(1, kFake, "", error)) << error;
  Out(0x3FB, 0x80);
  Out(0x3F8, 12);
  Out(0x3F9, 0);
  Out(0x3FB, 0x03);
  EXPECT_EQ(Devices().com[0].dll, 12);
  EXPECT_EQ(In(0x3FB), 0x03);
  EXPECT_EQ(In(0x3FD) & 0x60, 0x60);  // transmitter empty
  EXPECT_EQ(In(0x3FA) & 0x01, 0x01);  // nothing pending
  Out(0x3F8, 'I');                    // DLAB off: goes on the line
  EXPECT_EQ(gSent, (std::vector<uint8_t>{'I'}));
  Out(0x3FC, 0x0B);
  Out(0x3FC, 0x08);  // DTR and RTS off, OUT2 kept
  EXPECT_EQ(gLines, (std::vector<uint8_t>{3, 0}));
  Out(0x3FA, 0x07);
  EXPECT_EQ(In(0x3FA) & 0xC0, 0xC0);  // a 16550 shows its FIFO
}

TEST_F(UartTest, EveryPortIsThereWithNothingOnIt) {
  for (uint16_t base : kComBase) {
    Out(uint16_t(base + 7), 0x5A);
    EXPECT_EQ(In(uint16_t(base + 7)), 0x5A) << std::hex << base;
  }
}

TEST_F(UartTest, PowerOnMasksAndEndOfInterrupt) {
  EXPECT_EQ(In(0x21), 0xB8);
  EXPECT_EQ(In(0xA1), 0xFF);
  Out(0x21, 0xA8);
  EXPECT_EQ(In(0x21), 0xA8);
  EXPECT_TRUE(PicIrqDeliverable(4));
  PicIrqServe(4);
  EXPECT_FALSE(PicIrqDeliverable(4));
  Out(0x20, 0x20);
  EXPECT_TRUE(PicIrqDeliverable(4));
  EXPECT_EQ(PicVector(4), 0x0C);
  EXPECT_EQ(PicVector(3), 0x0B);
  EXPECT_EQ(PicVector(9), 0x71);
}

// A received byte runs the vector only with all three gates open.
struct GateCase {
  bool receiveInterrupt, out2, unmasked, runs;
};

class UartGateTest : public UartTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(UartGateTest, ByteRaisesIrqOnlyThroughEveryGate) {
  const GateCase& c = GetParam();
  std::string error;
  ASSERT_TRUE(UartAttach(1, kFake, "", error)) << error;
  Enable(0x3F8, 4);
  if (!c.receiveInterrupt) Out(0x3F9, 0x00);
  if (!c.out2) Out(0x3FC, 0x03);
  if (!c.unmasked) Out(0x21, uint8_t(In(0x21) | 0x10));
  gToSend = {0x41};
  UartDeviceReady(1);
  InterruptPoint();
  EXPECT_EQ(gIrqBytes.size(), c.runs ? 1u : 0u);
  // Without the interrupt the byte waits in the receiver buffer.
  if (!c.runs) {
    EXPECT_EQ(In(0x3FD) & 0x01, 0x01);
    EXPECT_EQ(In(0x3F8), 0x41);
  }
}

INSTANTIATE_TEST_SUITE_P(Gates, UartGateTest,
                         ::testing::Values(GateCase{true, true, true, true}, GateCase{false, true, true, false},
                                           GateCase{true, false, true, false}, GateCase{true, true, false, false}));

TEST_F(UartTest, Com2RaisesIrq3AndEveryByteRunsTheHandlerOnce) {
  std::string error;
  ASSERT_TRUE(UartAttach(2, kFake, "", error)) << error;
  gIrqBase = 0x2F8;
  Enable(0x2F8, 3);
  gToSend = {1, 2, 3};
  UartDeviceReady(2);
  InterruptPoint();
  EXPECT_EQ(gIrqBytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(UartTest, IrqStaysInServiceUntilTheHandlerAcknowledges) {
  std::string error;
  ASSERT_TRUE(UartAttach(1, kFake, "", error)) << error;
  Enable(0x3F8, 4);
  static int runs = 0;
  runs = 0;
  SetIntVec(0x0C, [] {
    ++runs;
    (void)In(0x3F8);  // no end of interrupt
  });
  gToSend = {1, 2};
  UartDeviceReady(1);
  InterruptPoint();
  InterruptPoint();
  EXPECT_EQ(runs, 1);
  Out(0x20, 0x20);
  InterruptPoint();
  EXPECT_EQ(runs, 2);
}

// ---- The emulated receivers ------------------------------------------------------

void SetLine(uint16_t base, uint8_t divisor, uint8_t lcr) {
  Out(uint16_t(base + 3), 0x80);
  Out(base, divisor);
  Out(uint16_t(base + 1), 0);
  Out(uint16_t(base + 3), lcr);
}

// Reads what the device has for the line now, without interrupts.
std::string Drain(uint16_t base) {
  std::string got;
  for (int i = 0; i < 16; ++i) {
    UartPoll();
    if (!(In(uint16_t(base + 5)) & 0x01)) break;
    got += char(In(base));
  }
  return got;
}

TEST_F(UartTest, IrmanAnswersOkOnceAfterAReset) {
  std::string error;
  ASSERT_TRUE(UartAttach(1, kAttachIrman, "", error)) << error;
  SetLine(0x3F8, 12, 0x03);
  Out(0x3FC, 0x00);
  Out(0x3FC, 0x0B);
  Out(0x3F8, 'I');
  Out(0x3F8, 'R');
  EXPECT_EQ(Drain(0x3F8), "OK");
  // A second request without a reset gets no answer.
  Out(0x3F8, 'I');
  Out(0x3F8, 'R');
  EXPECT_EQ(Drain(0x3F8), "");
  const uint8_t press[6] = {0, 0x11, 0, 0x22, 0x33, 0};
  EXPECT_TRUE(IrmanPress(1, press));
  EXPECT_EQ(Drain(0x3F8), std::string("\0\x11\0\x22\x33\0", 6));
}

struct IrmanRefusal {
  const char* name;
  uint8_t divisor;
  uint8_t lcr;
  uint64_t waitUs;
  bool reset;
};

class IrmanRefusalTest : public UartTest, public ::testing::WithParamInterface<IrmanRefusal> {};

TEST_P(IrmanRefusalTest, NoAnswerAndNoPresses) {
  const IrmanRefusal& c = GetParam();
  std::string error;
  ASSERT_TRUE(UartAttach(1, kAttachIrman, "", error)) << error;
  SetLine(0x3F8, c.divisor, c.lcr);
  if (c.reset) Out(0x3FC, 0x00);
  Out(0x3FC, 0x0B);
  ClockAdvanceUs(c.waitUs);
  Out(0x3F8, 'I');
  Out(0x3F8, 'R');
  EXPECT_EQ(Drain(0x3F8), "") << c.name;
  const uint8_t press[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(IrmanPress(1, press)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IrmanRefusalTest,
                         ::testing::Values(IrmanRefusal{"too late", 12, 0x03, kIrmanAnswerWindowUs + 1, true},
                                           IrmanRefusal{"1200 baud", 96, 0x03, 0, true},
                                           IrmanRefusal{"7 data bits", 12, 0x02, 0, true}));

TEST_F(UartTest, X10SendsThreeBytesAtItsFormatOnly) {
  std::string error;
  ASSERT_TRUE(UartAttach(2, kAttachX10, "", error)) << error;
  const uint8_t press[3] = {0x5A, 0x01, 0x42};
  SetLine(0x2F8, 12, 0x03);
  EXPECT_FALSE(X10Press(2, press));
  SetLine(0x2F8, 96, 0x02);
  EXPECT_TRUE(X10Press(2, press));
  EXPECT_EQ(Drain(0x2F8), "\x5A\x01\x42");
}

}  // namespace

namespace {

// velkpress's way in: a press written into the press box of the machine
// reaches the program that waits, through its receiver.
TEST_F(UartTest, APressInThePressBoxReachesTheWaitingProgram) {
  std::string error;
  ASSERT_TRUE(UartAttach(1, kAttachIrman, "", error)) << error;
  const std::string machine = pc.HostPath("machine");
  ASSERT_TRUE(RemotePressBoxStart(machine, error)) << error;
  // The receiver after its handshake.
  SetLine(0x3F8, 12, 0x03);
  Out(0x3FC, 0x00);
  Out(0x3FC, 0x0B);
  Out(0x3F8, 'I');
  Out(0x3F8, 'R');
  ASSERT_EQ(Drain(0x3F8), "OK");
  ASSERT_TRUE(HostPressBoxSend(RemotePressBoxPath(machine), "00000000ABCD\n", error)) << error;
  PlatformWaitUntil(kNoDeadline);
  EXPECT_EQ(Drain(0x3F8), std::string("\0\0\0\0\xAB\xCD", 6));
  RemotePressBoxStop();
  // With no program reading, velkpress is told so.
  std::filesystem::remove(RemotePressBoxPath(machine));
  EXPECT_FALSE(HostPressBoxSend(RemotePressBoxPath(machine), "00000000ABCD\n", error));
  EXPECT_NE(error.find("no jukebox"), std::string::npos) << error;
}

}  // namespace
