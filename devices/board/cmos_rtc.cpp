// The CMOS real-time clock device: a 128-byte register file whose clock
// registers are computed from the platform clock at each read.
#include "devices/board/cmos_rtc.h"

#include "devices/host/host_cmos_rtc.h"

#include "platform/machine/clock.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/ports.h"

namespace {

constexpr uint64_t kDayUs = 86400ull * 1000000;
// The update cycle: status A bit 7 is set during the last 244 µs before the
// clock moves on to the next second.
constexpr uint64_t kUpdateUs = 244;

uint8_t gIndex = 0;
uint8_t gRam[128];
int32_t gStartDays = 0;  // days since 1 January 1970 of the clock's first day

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int32_t DaysOfDate(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void DateOfDays(int32_t z, int& y, int& m, int& d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

uint8_t Bcd(int v) { return uint8_t((v / 10) << 4 | v % 10); }

// A clock value in the form status B asks for.
uint8_t Form(int v) { return (gRam[0x0B] & 0x04) ? uint8_t(v) : Bcd(v); }

uint8_t ReadRegister(uint8_t reg) {
  const uint64_t now = ClockNowUs();
  const uint64_t dayUs = now % kDayUs;
  const int32_t days = gStartDays + int32_t(now / kDayUs);
  const int secOfDay = int(dayUs / 1000000);
  int y, m, d;
  DateOfDays(days, y, m, d);
  switch (reg) {
    case 0x00: return Form(secOfDay % 60);
    case 0x02: return Form(secOfDay / 60 % 60);
    case 0x04: {
      const int h = secOfDay / 3600;
      if (gRam[0x0B] & 0x02) return Form(h);
      const int h12 = h % 12 == 0 ? 12 : h % 12;
      return uint8_t(Form(h12) | (h >= 12 ? 0x80 : 0));
    }
    case 0x06: return Form((days + 4) % 7 + 1);  // 1 January 1970 was a Thursday
    case 0x07: return Form(d);
    case 0x08: return Form(m);
    case 0x09: return Form(y % 100);
    case 0x32: return Form(y / 100);
    case 0x0A: {
      const bool updating = dayUs % 1000000 >= 1000000 - kUpdateUs;
      return uint8_t((gRam[0x0A] & 0x7F) | (updating ? 0x80 : 0));
    }
    default: return gRam[reg & 0x7F];
  }
}

uint8_t PortRead(void*, uint16_t port) { return port == 0x71 ? ReadRegister(gIndex) : 0xFF; }

void PortWrite(void*, uint16_t port, uint8_t value) {
  if (port == 0x70) {
    gIndex = value & 0x7F;
    return;
  }
  switch (gIndex) {
    case 0x00: case 0x02: case 0x04: case 0x06: case 0x07: case 0x08: case 0x09: case 0x32:
      return;  // the clock registers follow the platform clock
    case 0x0A:
      gRam[0x0A] = value & 0x7F;
      return;
    default:
      gRam[gIndex] = value;
  }
}

}  // namespace

void CmosRtcSetStartDate(uint16_t year, uint8_t month, uint8_t day) {
  gStartDays = DaysOfDate(year, month, day);
}

void CmosRtcAttach() {
  for (uint8_t& b : gRam) b = 0;
  gIndex = 0;
  gRam[0x0A] = 0x26;  // 32.768 kHz time base, 1024 Hz rate
  gRam[0x0B] = 0x02;  // 24-hour, BCD
  gRam[0x0D] = 0x80;  // battery good
  if (MachineSettings().virtualClock) {
    CmosRtcSetStartDate(2004, 4, 2);
  } else {
    uint16_t y;
    uint8_t m, d;
    HostLocalDate(y, m, d);
    CmosRtcSetStartDate(y, m, d);
  }
  PortAttach(0x70, 2, PortDevice{PortRead, PortWrite, nullptr});
}
