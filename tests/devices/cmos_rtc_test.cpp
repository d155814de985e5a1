// The CMOS real-time clock device, driven only through ports 70h and 71h.
#include "devices/board/cmos_rtc.h"

#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "tests/support/sim_pc.h"

namespace {

// Selecting the index on every call makes each read independent of the register touched before it.
uint8_t Reg(uint8_t index) {
  Out(0x70, index);
  return In(0x71);
}

void SetReg(uint8_t index, uint8_t value) {
  Out(0x70, index);
  Out(0x71, value);
}

class CmosRtcTest : public ::testing::Test {
 protected:
  // The time of day goes into the settings before pc.Start(), so the clock begins at that second.
  void Start(uint32_t secondOfDay) {
    pc.Settings().startTimeSec = secondOfDay;
    pc.Start();
  }
  SimPc pc;
};

TEST_F(CmosRtcTest, BcdTwentyFourHourAtStart) {
  Start(21 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(Reg(0x0B), 0x02);
  EXPECT_EQ(Reg(0x00), 0x09);
  EXPECT_EQ(Reg(0x02), 0x05);
  EXPECT_EQ(Reg(0x04), 0x21);
  // The virtual clock's first day: Friday 2 April 2004.
  EXPECT_EQ(Reg(0x07), 0x02);
  EXPECT_EQ(Reg(0x08), 0x04);
  EXPECT_EQ(Reg(0x09), 0x04);
  EXPECT_EQ(Reg(0x32), 0x20);
  EXPECT_EQ(Reg(0x06), 6);  // 1 is Sunday
  EXPECT_EQ(Reg(0x0A) & 0x80, 0);
}

TEST_F(CmosRtcTest, HoursInEachMode) {
  Start(0);
  struct Case {
    int hour;
    // In the 12-hour modes bit 7 marks PM, on top of the BCD or binary hour: 20:00 is 8 PM, 80h +
    // 08h = 88h. Midnight and noon both read 12 and differ only in that bit.
    uint8_t bcd24, bin24, bcd12, bin12;
  } cases[] = {
      {0, 0x00, 0, 0x12, 12},
      {9, 0x09, 9, 0x09, 9},
      {12, 0x12, 12, 0x92, 0x80 | 12},
      {20, 0x20, 20, 0x88, 0x80 | 8},
      {23, 0x23, 23, 0x91, 0x80 | 11},
  };
  uint64_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    // Moves by the difference from the last case, 9 to 12 being three hours; the hours must
    // ascend, or the unsigned subtraction wraps.
    ClockAdvanceUs(uint64_t(c.hour) * 3600000000ull - at);
    at = uint64_t(c.hour) * 3600000000ull;
    // In register B, bit 1 selects 24-hour and bit 2 binary.
    SetReg(0x0B, 0x02);
    EXPECT_EQ(Reg(0x04), c.bcd24);
    SetReg(0x0B, 0x06);
    EXPECT_EQ(Reg(0x04), c.bin24);
    SetReg(0x0B, 0x00);
    EXPECT_EQ(Reg(0x04), c.bcd12);
    SetReg(0x0B, 0x04);
    EXPECT_EQ(Reg(0x04), c.bin12);
  }
}

TEST_F(CmosRtcTest, BinaryDate) {
  Start(0);
  CmosRtcSetStartDate(2026, 12, 24);
  SetReg(0x0B, 0x06);
  EXPECT_EQ(Reg(0x07), 24);
  EXPECT_EQ(Reg(0x08), 12);
  EXPECT_EQ(Reg(0x09), 26);
  EXPECT_EQ(Reg(0x32), 20);
  EXPECT_EQ(Reg(0x06), 5);  // Thursday
}

TEST_F(CmosRtcTest, TheDateMovesOnAtMidnight) {
  Start(23 * 3600 + 59 * 60 + 59);
  CmosRtcSetStartDate(2004, 2, 28);
  ClockAdvanceUs(1000000);
  EXPECT_EQ(Reg(0x07), 0x29);  // a leap year
  EXPECT_EQ(Reg(0x04), 0x00);
  ClockAdvanceUs(86400ull * 1000000);
  EXPECT_EQ(Reg(0x07), 0x01);
  EXPECT_EQ(Reg(0x08), 0x03);
  // Two midnights have passed since the start, and the days count from the new start date, giving
  // 2 January 2000.
  CmosRtcSetStartDate(1999, 12, 31);
  EXPECT_EQ(Reg(0x09), 0x00);
  EXPECT_EQ(Reg(0x32), 0x20);
  EXPECT_EQ(Reg(0x08), 0x01);
}

TEST_F(CmosRtcTest, UpdateInProgressBeforeEachSecond) {
  Start(10);
  // The update bit is up for the last 244 us of a second: 1000000 - 244 = 999756, one past this
  // point.
  ClockAdvanceUs(999755);
  EXPECT_EQ(Reg(0x0A) & 0x80, 0);
  ClockAdvanceUs(1);
  EXPECT_EQ(Reg(0x0A) & 0x80, 0x80);
  EXPECT_EQ(Reg(0x0A) & 0x7F, 0x26);
  ClockAdvanceUs(244);
  EXPECT_EQ(Reg(0x0A) & 0x80, 0);
  EXPECT_EQ(Reg(0x00), 0x11);
}

TEST_F(CmosRtcTest, IndexBitSevenMasksNmiOnly) {
  Start(30);
  Out(0x70, 0x80);
  EXPECT_EQ(In(0x71), 0x30);
}

TEST_F(CmosRtcTest, RamIsWritableAndClockRegistersFollowTheClock) {
  Start(30);
  SetReg(0x40, 0x5A);
  EXPECT_EQ(Reg(0x40), 0x5A);
  SetReg(0x00, 0x45);
  EXPECT_EQ(Reg(0x00), 0x30);
  SetReg(0x0A, 0xA6);  // the update bit cannot be written
  // Still far from the update window, so a set bit 7 could only come from the write.
  ClockAdvanceUs(1000);
  EXPECT_EQ(Reg(0x0A), 0x26);
  EXPECT_EQ(In(0x70), 0xFF);  // the index port reads nothing back
}

}  // namespace
