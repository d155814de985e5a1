// The receiver's UART layer and decoder on the simulated PC with an emulated
// receiver on COM1: the register work of set-up, open and close, the
// handshake, codes, the repeat delay, a press during a decode, a full BIOS
// buffer, and the console lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/board/attachment.h"
#include "devices/board/device_area.h"
#include "devices/board/uart.h"
#include "devices/serial/irman.h"
#include "devices/serial/x10.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"
#include "remote/receiver.h"
#include "tests/support/sim_pc.h"

namespace {

// A do-nothing handler whose address serves as a marker: a test puts it in an interrupt vector and
// later sees whether UartOpen replaced it and UartClose put it back.
void Sentinel() {}

// The receiver keeps its state in globals that outlive a test, so the fixture resets them in Start
// and releases the ports in TearDown. A test has to call Start itself, since the choice of
// attachments differs from test to test.
class ReceiverTest : public ::testing::Test {
 protected:
  // The settings are filled in before pc.Start(), and the globals are reset after it. An empty
  // string for a port leaves it without an emulated receiver.
  void Start(const char* com1 = "irman", const char* com2 = "") {
    pc.Settings().lpt[0] = "";
    pc.Settings().com[0] = com1;
    pc.Settings().com[1] = com2;
    pc.Start();
    IrMapClear();
    IrActive = false;
    IrBusy = false;
    IrEchoCodes = false;
    IrLastCode = 0;
    IrLastTime = 0;
    IrSetDelay(0);
  }
  // A port left open would make the next test's UartOpen fail with "Error activating comport",
  // because IrUart is shared by all tests. This runs before `pc` is destroyed, so the ports are
  // closed while the machine still exists.
  void TearDown() override {
    for (uint8_t p = 1; p <= 4; ++p)
      if (UartState(IrUart, p)->inUse) UartClose(IrUart, p);
    UartDetachAll();
  }

  // ButtonMap counts from 1: the pre-increment puts the first entry at index 1 and leaves
  // ButtonCount as the index of the last one. An entry is written as scan code, ASCII code,
  // receiver code.
  void Map(std::vector<ButtonMapEntry> entries) {
    IrMapClear();
    for (const ButtonMapEntry& e : entries) ButtonMap[++ButtonCount] = e;
  }
  // A press of the irman on COM1, taken by the receive interrupt.
  void Press(std::vector<uint8_t> b) {
    // `b` must hold at least six bytes, the length of one irman code. A failed ASSERT here leaves
    // Press but not the calling test.
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i) bytes[i] = b[size_t(i)];
    ASSERT_TRUE(IrmanPress(1, bytes));
    InterruptPoint();
  }
  // Moves IrTicks on by `n`.
  void Ticks(uint16_t n) {
    // One step of IrTicks takes two BIOS ticks, so n = 5 advances the clock by ten tick lengths;
    // the extra microsecond carries it past the boundary. The interrupt point then lets the timer
    // interrupt run.
    ClockAdvanceUs(uint64_t(n) * 2 * kBiosTickUs + 1);
    InterruptPoint();
  }
  // Reads the BIOS keyboard ring from head to tail without taking anything out, so a second call
  // sees the same keys again. Each word has the scan code in the high byte and the ASCII code in
  // the low one: {0x1C, 13} reads as 0x1C0D.
  std::vector<uint16_t> Keys() {
    std::vector<uint16_t> keys;
    for (uint16_t h = PeekW(kBiosSeg, kBdaKbdHead); h != PeekW(kBiosSeg, kBdaKbdTail);) {
      keys.push_back(PeekW(kBiosSeg, h));
      h = uint16_t(h + 2);
      if (h >= PeekW(kBiosSeg, kBdaKbdEnd)) h = PeekW(kBiosSeg, kBdaKbdStart);
    }
    return keys;
  }
  // Takes a plain function pointer, so a lambda passed here cannot capture anything.
  std::string Console(void (*body)()) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
  }

  SimPc pc;
};

TEST_F(ReceiverTest, SetFormatOpenAndCloseOnTheRegisters) {
  Start("");
  // The marker goes in before the open, so that the last vector check proves the old handler was
  // restored and not merely some other one installed.
  SetIntVec(0x0C, Sentinel);
  UartSetFormat(IrUart, 1, 9600, 0, 8, 1);
  const UartRegs& r = Devices().com[0];
  // The divisor is 115200 / baud: 12 for 9600 and, further down, 96 for 1200. LCR 0x03 means 8
  // data bits, no parity, one stop bit; MCR 0x0B raises DTR, RTS and OUT2, which lets the UART's
  // interrupt through on a PC.
  EXPECT_EQ(r.dll, 12);
  EXPECT_EQ(r.dlm, 0);
  EXPECT_EQ(r.lcr, 0x03);
  EXPECT_EQ(r.mcr, 0x0B);
  UartSetFormat(IrUart, 1, 1200, 3, 7, 2);
  EXPECT_EQ(r.dll, 96);
  // Parity 3 goes into bits 3 and 4 (enabled, even), bit 2 asks for the second stop bit, and the
  // low bits hold data bits minus 5, here 2.
  EXPECT_EQ(r.lcr, (3 << 3) | (1 << 2) | 2);
  UartOpen(IrUart, 1, 100, 0);
  EXPECT_EQ(r.ier, 0x01);
  // Port 21h is the interrupt controller's mask, where a clear bit lets the IRQ through. Bit 4 is
  // IRQ4, which arrives at vector 8 + 4 = 0Ch.
  EXPECT_EQ(In(0x21) & 0x10, 0);
  EXPECT_NE(GetIntVec(0x0C), Sentinel);
  EXPECT_TRUE(UartState(IrUart, 1)->inUse);
  EXPECT_EQ(UartState(IrUart, 1)->size, 100);
  UartClose(IrUart, 1);
  EXPECT_EQ(r.ier, 0x00);
  EXPECT_EQ(In(0x21) & 0x10, 0x10);
  EXPECT_EQ(GetIntVec(0x0C), Sentinel);
  EXPECT_FALSE(UartState(IrUart, 1)->inUse);
  EXPECT_EQ(UartState(IrUart, 1)->buffer, nullptr);
}

TEST_F(ReceiverTest, Com2UsesIrq3AndVector0Bh) {
  Start("", "irman");
  UartSetFormat(IrUart, 2, 9600, 0, 8, 1);
  UartOpen(IrUart, 2, 100, 0);
  EXPECT_EQ(In(0x21) & 0x08, 0);
  // The handlers are indexed from 0 and the ports from 1, so COM2 has handler[1].
  EXPECT_EQ(GetIntVec(0x0B), IrUart.handler[1]);
}

TEST_F(ReceiverTest, PortsWithoutIrqAndOutOfRange) {
  Start("");
  static const auto body = [] {
    UartSetFormat(IrUart, 3, 9600, 0, 8, 1);  // works on the UART
    UartOpen(IrUart, 3, 100, 0);
    UartOpen(IrUart, 4, 100, 0);
    UartOpen(IrUart, 0, 100, 0);
    UartOpen(IrUart, 5, 100, 0);
    UartClose(IrUart, 3);
    UartSetFormat(IrUart, 0, 9600, 0, 8, 1);  // writes nothing
  };
  // Taken before the calls, to show that a refused open leaves the interrupt mask alone.
  const uint8_t maskBefore = In(0x21);
  EXPECT_EQ(Console(body),
            "UART Error: Comport 3 is not a valid comport!\n"
            "UART Error: Comport 4 is not a valid comport!\n"
            "UART Error: Comport 0 is not a valid comport!\n"
            "UART Error: Comport 5 is not a valid comport!\n"
            "UART Error: Error releaseing comport 3!\n");
  // Setting the format needs no IRQ, so COM3's registers are written even though opening it is
  // refused.
  EXPECT_EQ(Devices().com[2].dll, 12);
  EXPECT_EQ(Devices().com[2].mcr, 0x0B);
  EXPECT_EQ(In(0x21), maskBefore);
  EXPECT_FALSE(UartState(IrUart, 3)->inUse);
}

TEST_F(ReceiverTest, OpeningTwiceIsRefused) {
  Start("");
  UartOpen(IrUart, 1, 100, 0);
  EXPECT_EQ(Console([] { UartOpen(IrUart, 1, 100, 0); }), "UART Error: Error activating comport 1!\n");
}

TEST_F(ReceiverTest, HandshakeAnsweredMakesItActive) {
  Start();
  IrSetPort(1);
  EXPECT_EQ(Console(IrSearchDevice), "Searching for IR device on comport 1\n");
  EXPECT_TRUE(IrActive);
  EXPECT_FALSE(IrBusy);
  EXPECT_EQ(IrBytesPerCode, 6);
  EXPECT_EQ(Console(IrShutOff), "IR device shut off.\n");
  EXPECT_FALSE(IrActive);
  // IrShutOff leaves IrBusy set, which holds off decoding; Start clears it again for the next
  // test.
  EXPECT_TRUE(IrBusy);
  EXPECT_FALSE(UartState(IrUart, 1)->inUse);
}

TEST_F(ReceiverTest, NoReceiverLeavesThePortOpenAndInactive) {
  Start("");
  IrSetPort(1);
  Console(IrSearchDevice);
  EXPECT_FALSE(IrActive);
  EXPECT_TRUE(UartState(IrUart, 1)->inUse);
}

// A receiver that answers, but not "OK".
bool gAnswerNext = false;
const char* gAnswer = "NO";
size_t gAnswerPos = 0;
// An 'R' starts the answer from its first character; any other byte is ignored.
void WrongWrite(uint8_t, uint8_t b) {
  if (b == 'R') {
    gAnswerNext = true;
    gAnswerPos = 0;
  }
}
// Hands out one character per call and reports nothing before an 'R' or once the terminating zero
// is reached, so "O" is one byte followed by silence.
bool WrongRead(uint8_t, uint8_t& b) {
  if (!gAnswerNext || gAnswer[gAnswerPos] == 0) return false;
  b = uint8_t(gAnswer[gAnswerPos++]);
  return true;
}
const Attachment kWrong = {.name = "wrong", .form = "wrong", .ports = kAttachSerial, .single = false,
                           .parse = nullptr, .checkSettings = nullptr, .attach = nullptr, .detach = nullptr,
                           .writeData = nullptr, .writeControl = nullptr, .readStatus = nullptr,
                           .readData = nullptr, .serialWrite = WrongWrite, .serialModemControl = nullptr,
                           .serialRead = WrongRead, .tick = nullptr, .dumpGlass = nullptr};

TEST_F(ReceiverTest, AnswersOtherThanOkLeaveItInactive) {
  for (const char* answer : {"NO", "O", "KO", "OKAY"}) {
    Start("");
    std::string error;
    ASSERT_TRUE(UartAttach(1, kWrong, "", error));
    gAnswer = answer;
    // Keeps the answer from starting before this round's own handshake has sent its 'R'.
    gAnswerNext = false;
    IrSetPort(1);
    Console(IrSearchDevice);
    // "OKAY" begins with the answer: the first two bytes are what counts.
    EXPECT_EQ(IrActive, std::string(answer) == "OKAY") << answer;
    // The next round opens COM1 again, and opening a port that is in use is refused.
    UartClose(IrUart, 1);
  }
}

TEST_F(ReceiverTest, Comport0OpensNothingAndSaysNothingUntilShutOff) {
  Start();
  IrSetPort(0);
  EXPECT_EQ(Console(IrSearchDevice), "");
  EXPECT_EQ(Console(IrInitX10), "");
  EXPECT_FALSE(IrActive);
  EXPECT_EQ(Console(IrShutOff), "IR device shut off.\n");
}

TEST_F(ReceiverTest, X10IsActiveAtOnceAndDecodesThreeBytes) {
  Start("x10");
  IrSetPort(1);
  EXPECT_EQ(Console(IrInitX10), "Initializing X10 device on comport 1\n");
  EXPECT_TRUE(IrActive);
  EXPECT_EQ(IrBytesPerCode, 3);
  Map({{0x48, 0, 0x0102}});
  // The code is built from the last two bytes, 0x0102; the leading 0x77 has no part in it.
  const uint8_t press[3] = {0x77, 0x01, 0x02};
  ASSERT_TRUE(X10Press(1, press));
  InterruptPoint();
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x4800}));
}

TEST_F(ReceiverTest, ZeroBytesAreSkippedAndTheLastTwoMakeTheCode) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  IrEchoCodes = true;
  testing::internal::CaptureStdout();
  // Without the zeros this leaves 0x12 and 0x34, giving 0x1234 = 4660. The next press leaves 0x99,
  // 0x88, 0x12 and 0x34, and its last two bytes give the same code.
  Press({0x00, 0x12, 0x00, 0x00, 0x34, 0x00});
  Press({0x99, 0x88, 0x12, 0x00, 0x34, 0x00});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "4660\n4660\n");
  // The map was empty: no key.
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(UartState(IrUart, 1)->head, 0);
}

TEST_F(ReceiverTest, MappedPressGivesItsKeystroke) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  Map({{0x1C, 13, 0x0A0B}, {0x48, 0, 0x0C0D}});
  Press({0, 0, 0, 0, 0x0C, 0x0D});
  Press({0, 0, 0, 0, 0x0A, 0x0B});
  Press({0, 0, 0, 0, 0x0E, 0x0F});  // not in the map: dropped
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x4800, 0x1C0D}));
}

TEST_F(ReceiverTest, EntriesBehindAnEmptyOneAreNotSearched) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  // A code of 0 marks an empty entry and ends the search, so the second entry is not found
  // although ButtonCount is 2.
  Map({{0x1C, 13, 0}, {0x48, 0, 0x0C0D}});
  Press({0, 0, 0, 0, 0x0C, 0x0D});
  EXPECT_TRUE(Keys().empty());
}

// Holding a button: presses at these IrTicks steps; which ones give a key.
struct RepeatCase {
  uint16_t delay;
  std::vector<uint16_t> steps;  // ticks before each press
  std::vector<bool> keys;
};

class RepeatTest : public ReceiverTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTest, HeldButtonRepeatsAfterMoreThanTheDelay) {
  const RepeatCase& c = GetParam();
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  IrSetDelay(c.delay);
  Map({{0x48, 0, 0x0102}});
  for (size_t i = 0; i < c.steps.size(); ++i) {
    Ticks(c.steps[i]);
    const size_t before = Keys().size();
    Press({0, 0, 0, 0, 1, 2});
    EXPECT_EQ(Keys().size() > before, c.keys[i]) << "press " << i;
    while (!Keys().empty()) (void)BiosReadKey();
  }
}

// With delay 5 the presses fall at ticks 1, 4, 6, 7, 12 and 18. After the key at 1, the gaps of 3
// and 5 are too short and 6 is enough; after the key at 7, 5 is too short and 11 is enough. The
// delay runs from the last press that gave a key, so suppressed presses do not restart it. With
// delay 0, a repeat within the same tick is still suppressed.
INSTANTIATE_TEST_SUITE_P(
    Delays, RepeatTest,
    ::testing::Values(RepeatCase{0, {1, 0, 1, 1}, {true, false, true, true}},
                      RepeatCase{5, {1, 3, 2, 1, 5, 6}, {true, false, false, true, false, true}}));

// The delay holds back a repeat of the same code, not a different one, so no ticks need to pass
// between these presses.
TEST_F(ReceiverTest, AlternatingButtonsEachGiveTheirKeyAtOnce) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  IrSetDelay(5);
  Map({{0x48, 0, 0x0102}, {0x50, 0, 0x0304}});
  for (int i = 0; i < 3; ++i) {
    Press({0, 0, 0, 0, 1, 2});
    Press({0, 0, 0, 0, 3, 4});
  }
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x4800, 0x5000, 0x4800, 0x5000, 0x4800, 0x5000}));
}

TEST_F(ReceiverTest, APressDuringADecodeIsStoredButNotDecoded) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  Map({{0x48, 0, 0x0102}, {0x50, 0, 0x0304}});
  const uint8_t first[6] = {0, 0, 0, 0, 1, 2};
  const uint8_t second[6] = {0, 0, 0, 0, 3, 4};
  ASSERT_TRUE(IrmanPress(1, first));
  ASSERT_TRUE(IrmanPress(1, second));
  // The second press's bytes come while the first one's key is stored
  // (the keyboard service is an interrupt point): the guard keeps them from
  // a second decode, and the decode's flush drops them.
  InterruptPoint();
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x4800}));
  EXPECT_EQ(UartState(IrUart, 1)->head, 0);
  // The receiver goes on with the next press.
  Press({0, 0, 0, 0, 3, 4});
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x4800, 0x5000}));
}

TEST_F(ReceiverTest, AFullBiosBufferLosesThePress) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  Map({{0x48, 0, 0x0102}});
  // The BIOS ring has 16 words but holds 15 keys, because a full ring must not end with head equal
  // to tail, which means empty.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(BiosStoreKey(0x1E, 'a'));
  Press({0, 0, 0, 0, 1, 2});
  const std::vector<uint16_t> keys = Keys();
  ASSERT_EQ(keys.size(), 15u);
  for (uint16_t k : keys) EXPECT_EQ(k, 0x1E61);
  // The serial buffer is emptied even though the key found no room, so stale bytes cannot mix with
  // the next code.
  EXPECT_EQ(UartState(IrUart, 1)->head, 0);
}

TEST_F(ReceiverTest, BusyReceiverStoresButDoesNotDecode) {
  Start();
  IrSetPort(1);
  Console(IrSearchDevice);
  Map({{0x48, 0, 0x0102}});
  IrBusy = true;
  Press({0, 0, 0, 0, 1, 2});
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(UartState(IrUart, 1)->head, 6);
  // Called directly, IrReadCode still decodes the stored bytes while IrBusy is set, and empties
  // the buffer.
  EXPECT_EQ(IrReadCode(), 0x0102);
  EXPECT_EQ(UartState(IrUart, 1)->head, 0);
}

TEST_F(ReceiverTest, ClearedMapEntries) {
  Start("");
  Map({{1, 2, 3}, {4, 5, 6}});
  IrMapClear();
  EXPECT_EQ(ButtonCount, 0);
  // Resetting the count alone would not pass: the two entries that were filled must be blank as
  // well. The cleared ASCII code is 255, while 0 occurs in real entries such as {0x48, 0}.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(ButtonMap[i].scanCode, 0);
    EXPECT_EQ(ButtonMap[i].asciiCode, 255);
    EXPECT_EQ(ButtonMap[i].code, 0u);
  }
}

}  // namespace
