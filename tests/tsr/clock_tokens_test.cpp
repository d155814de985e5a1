// The clock tokens read from the CMOS clock device through ports 70h/71h, in
// each of its modes.
#include <gtest/gtest.h>

#include "devices/board/cmos_rtc.h"
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"
#include "tsr/tsr.h"

namespace {

// Each test gets its own simulated PC, not yet powered up. Start turns a time of day into seconds
// since midnight before starting the machine, and StatusB then changes the clock's register format
// while it runs.
class ClockTokensTest : public ::testing::Test {
 protected:
  void Start(int h, int m, int s) {
    pc.Settings().startTimeSec = uint32_t(h * 3600 + m * 60 + s);
    pc.Start();
  }
  // Port 70h selects the register that the next access to port 71h reaches, so the index must be
  // written first.
  static void StatusB(uint8_t value) {
    Out(0x70, 0x0B);
    Out(0x71, value);
  }
  SimPc pc;
};

std::string Text(const TsrText& t) { return std::string(t.ch, t.len); }

// Bit 1 of status register B selects 24-hour counting and bit 2 binary values. At 21 hours the
// hour register holds 21h in mode 02h, 15h in mode 06h, and 89h (9 with the PM bit) in the two
// 12-hour modes.
constexpr uint8_t kModes[] = {0x02, 0x06, 0x00, 0x04};  // BCD/binary, 24-/12-hour

TEST_F(ClockTokensTest, TimesInEveryMode) {
  struct Case {
    int h, m, s;
    const char* tim;
    const char* t24;
  } cases[] = {
      {21, 5, 9, "9:05.09pm", "21:05.09"},
      {0, 30, 0, "12:30.00am", "00:30.00"},
      {12, 0, 0, "12:00.00pm", "12:00.00"},
      {20, 0, 0, "8:00.00pm", "20:00.00"},
      {11, 59, 59, "11:59.59am", "11:59.59"},
      {1, 2, 3, "1:02.03am", "01:02.03"},
  };
  // The expected texts do not depend on the mode. Half past midnight must give 12 with am and noon
  // 12 with pm.
  for (const Case& c : cases) {
    SimPc fresh;
    fresh.Settings().startTimeSec = uint32_t(c.h * 3600 + c.m * 60 + c.s);
    fresh.Start();
    for (uint8_t mode : kModes) {
      SCOPED_TRACE(std::string(c.t24) + " mode " + std::to_string(mode));
      StatusB(mode);
      EXPECT_EQ(Text(RtcTime(false)), c.tim);
      EXPECT_EQ(Text(RtcTime(true)), c.t24);
    }
  }
}

TEST_F(ClockTokensTest, DatesAndDays) {
  Start(12, 0, 0);
  struct Case {
    int y, m, d;
    const char* ada;
    const char* eda;
    const char* day;
  } cases[] = {
      {2004, 4, 2, "4/02/2004", "2/04/2004", "Friday"},
      {2004, 12, 25, "12/25/2004", "25/12/2004", "Saturday"},
      {2005, 1, 1, "1/01/2005", "1/01/2005", "Saturday"},
      {2004, 2, 29, "2/29/2004", "29/02/2004", "Sunday"},
      {2000, 3, 1, "3/01/2000", "1/03/2000", "Wednesday"},
      {2026, 12, 24, "12/24/2026", "24/12/2026", "Thursday"},
  };
  // The first number has no leading zero and the second has two digits, whichever of month and day
  // comes first.
  for (const Case& c : cases) {
    CmosRtcSetStartDate(uint16_t(c.y), uint8_t(c.m), uint8_t(c.d));
    for (uint8_t mode : kModes) {
      SCOPED_TRACE(std::string(c.ada) + " mode " + std::to_string(mode));
      StatusB(mode);
      EXPECT_EQ(Text(RtcDate(false)), c.ada);
      EXPECT_EQ(Text(RtcDate(true)), c.eda);
      EXPECT_EQ(Text(RtcDayName()), c.day);
    }
  }
}

TEST_F(ClockTokensTest, ReadsWaitOutTheUpdateCycle) {
  Start(10, 0, 59);
  // This leaves 100 µs before 10:01:00, so the update flag, bit 7 of register 0Ah, must be set.
  ClockAdvanceUs(999900);  // inside the last 244 µs of second 59
  Out(0x70, 0x0A);
  ASSERT_TRUE(In(0x71) & 0x80);
  // The read waits until the update is over: the minute has moved on.
  EXPECT_EQ(RtcRead(0x02), 0x01);
  EXPECT_EQ(RtcRead(0x00), 0x00);
  Out(0x70, 0x0A);
  EXPECT_FALSE(In(0x71) & 0x80);
}

}  // namespace
