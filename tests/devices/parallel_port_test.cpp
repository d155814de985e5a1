// The parallel ports: registers, connector pins, empty addresses and the
// pass-through port's start-up check.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace {

// Drives emulated parallel ports through their I/O addresses and compares what reads back, or the
// level on a connector pin, with the expected value. The ports are reached through free functions,
// so an attachment would outlast its test; the fixture therefore detaches everything and opens a
// private machine before each one. Tests then attach a port by number (1 at 378h, 2 at 278h, 3 at
// 3BCh), write data at the base and control at base + 2, and read status at base + 1.
class ParallelPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParallelDetachAll();
    MachineOpenPrivate();
  }
};

TEST_F(ParallelPortTest, EmptyAddressesReadFFh) {
  for (uint16_t base : kLptBase)
    for (uint16_t r = 0; r < 3; ++r) EXPECT_EQ(In(uint16_t(base + r)), 0xFF) << std::hex << base + r;
  Out(0x378, 0x12);  // goes nowhere
  EXPECT_EQ(In(0x378), 0xFF);
}

TEST_F(ParallelPortTest, RegistersReadBackAndStatusShowsOpenInputs) {
  std::string error;
  ASSERT_TRUE(ParallelAttach(3, kAttachNone, "", error)) << error;
  Out(0x3BC, 0xA5);
  Out(0x3BE, 0x2B);
  EXPECT_EQ(In(0x3BC), 0xA5);
  EXPECT_EQ(In(0x3BE), 0x2B);
  // With nothing plugged in the inputs float high, but Busy (bit 7) is inverted and reads 0. That
  // gives 7Fh, which also tells an attached port from an empty address (FFh).
  EXPECT_EQ(In(0x3BD), 0x7F);
  Out(0x3BD, 0x00);  // status is read-only
  EXPECT_EQ(In(0x3BD), 0x7F);
  // The other ports are still not there.
  EXPECT_EQ(In(0x378), 0xFF);
  EXPECT_EQ(In(0x278), 0xFF);
  ParallelDetachAll();
  EXPECT_EQ(In(0x3BC), 0xFF);
}

// One register setting and the level expected on one pin of the 25-pin connector.
struct PinCase {
  uint8_t data, control;
  uint8_t pin;
  bool high;
};

// GoogleTest calls this to describe a failing case. The casts matter: a uint8_t would be streamed
// as a character.
void PrintTo(const PinCase& c, std::ostream* os) {
  *os << "data " << int(c.data) << " control " << int(c.control) << " pin " << int(c.pin);
}

class ParallelPinTest : public ParallelPortTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(ParallelPinTest, FollowsTheRegisters) {
  const PinCase& c = GetParam();
  std::string error;
  ASSERT_TRUE(ParallelAttach(2, kAttachNone, "", error)) << error;
  Out(0x278, c.data);
  Out(0x27A, c.control);
  EXPECT_EQ(ParallelPinLevel(2, c.pin), c.high);
}

INSTANTIATE_TEST_SUITE_P(
    Pins, ParallelPinTest,
    ::testing::Values(PinCase{0x00, 0x00, 1, true}, PinCase{0x00, 0x01, 1, false},    // Strobe, inverted
                      PinCase{0x00, 0x00, 14, true}, PinCase{0x00, 0x02, 14, false},  // Auto Feed, inverted
                      PinCase{0x00, 0x00, 16, false}, PinCase{0x00, 0x04, 16, true},  // Init, plain
                      PinCase{0x00, 0x00, 17, true}, PinCase{0x00, 0x08, 17, false},  // Select In, inverted
                      PinCase{0x00, 0x0B, 16, false}, PinCase{0x00, 0xF0, 1, true},   // other bits drive nothing
                      PinCase{0x01, 0x00, 2, true}, PinCase{0xFE, 0x00, 2, false},    // D0
                      PinCase{0x80, 0x00, 9, true}, PinCase{0x7F, 0x00, 9, false},    // D7
                      PinCase{0x10, 0x00, 6, true},                                    // D4
                      PinCase{0xFF, 0xFF, 11, false}, PinCase{0xFF, 0xFF, 25, false},  // input, ground
                      PinCase{0xFF, 0x00, 0, false}, PinCase{0xFF, 0x00, 26, false}),
    [](const auto& info) {
      const PinCase& c = info.param;
      char name[40];
      // Test names must be unique within the suite and hold only letters, digits and underscores.
      // Pins repeat, so both registers are part of the name: {0x00, 0x0B, 16} becomes
      // Pin16_Data00_Control0B.
      std::snprintf(name, sizeof name, "Pin%u_Data%02X_Control%02X", c.pin, c.data, c.control);
      return std::string(name);
    });

TEST_F(ParallelPortTest, PinsOfAnUnknownPortReadLow) {
  // 0 and 4 lie just outside the valid numbers 1 to 3.
  EXPECT_FALSE(ParallelPinLevel(0, 1));
  EXPECT_FALSE(ParallelPinLevel(4, 1));
}

TEST_F(ParallelPortTest, UnknownPortNumberIsRefused) {
  std::string error;
  EXPECT_FALSE(ParallelAttach(4, kAttachNone, "", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ParallelPortTest, PassThroughToAMissingDeviceFailsAndClaimsNothing) {
  std::string error;
  EXPECT_FALSE(ParallelAttach(1, kAttachPpdev, "/nonexistent/parport9", error));
  EXPECT_NE(error.find("/nonexistent/parport9"), std::string::npos) << error;
  // An attached port would show its status here; FFh means the address is still empty.
  EXPECT_EQ(In(0x379), 0xFF);
}

TEST_F(ParallelPortTest, ReattachingTheSameKindKeepsTheLines) {
  std::string error;
  ASSERT_TRUE(ParallelAttach(1, kAttachHd44780, "", error));
  // Both values are nonzero, so kept registers can be told from cleared ones below.
  Out(0x378, 0x42);
  Out(0x37A, 0x05);
  // A second program of a shared machine attaches the same port.
  ASSERT_TRUE(ParallelAttach(1, kAttachHd44780, "", error));
  EXPECT_EQ(In(0x378), 0x42);
  EXPECT_EQ(In(0x37A), 0x05);
  // Something else on the connector starts from cleared registers.
  ASSERT_TRUE(ParallelAttach(1, kAttachNone, "", error));
  EXPECT_EQ(In(0x378), 0x00);
  EXPECT_EQ(In(0x37A), 0x00);
}

}  // namespace
