// Clock tokens: time of day, date and weekday read register by register from
// the CMOS real-time clock (ports 70h/71h) and formatted here, since the
// timer interrupt may not ask DOS for the time.
#include "platform/machine/clock.h"
#include "platform/machine/ports.h"
#include "platform/machine/wait.h"
#include "tsr/tsr.h"

namespace {

constexpr uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kDay = 0x07, kMonth = 0x08, kYear = 0x09;
constexpr uint8_t kCentury = 0x32, kStatusA = 0x0A, kStatusB = 0x0B;
constexpr uint8_t kUpdating = 0x80;  // status A
constexpr uint8_t kBinary = 0x04;    // status B
constexpr uint8_t k24Hour = 0x02;    // status B
constexpr uint8_t kPm = 0x80;        // hours byte in 12-hour mode

uint8_t Select(uint8_t reg) {
  Out(0x70, reg);
  return In(0x71);
}

uint8_t ToBcd(uint8_t v) { return uint8_t((v / 10) << 4 | v % 10); }
uint8_t FromBcd(uint8_t v) { return uint8_t((v >> 4) * 10 + (v & 0x0F)); }

void AddDigits(TsrText& t, uint8_t bcd) {
  t.Add(char('0' + (bcd >> 4)));
  t.Add(char('0' + (bcd & 0x0F)));
}

}  // namespace

uint8_t RtcRead(uint8_t reg) {
  // The update cycle lasts under 2 ms; the wait sleeps through the platform
  // clock rather than spinning on the port.
  while (Select(kStatusA) & kUpdating) Delay(1);
  return Select(reg);
}

TsrText RtcTime(bool hours24) {
  uint8_t sec = RtcRead(kSeconds);
  uint8_t min = RtcRead(kMinutes);
  const uint8_t raw = RtcRead(kHours);
  uint8_t hour = raw & 0x7F;
  const uint8_t b = RtcRead(kStatusB);
  if (b & kBinary) {
    sec = ToBcd(sec);
    min = ToBcd(min);
    hour = ToBcd(hour);
  }
  uint8_t h = FromBcd(hour);
  if (!(b & k24Hour)) {
    if (raw & kPm) {
      if (h >= 1 && h <= 11) h = uint8_t(h + 12);
    } else if (h == 12) {
      h = 0;
    }
  }
  const char* suffix = "";
  if (!hours24) {
    if (h >= 12) {
      h = uint8_t(h - 12);
      suffix = "pm";
    } else {
      suffix = "am";
    }
    if (h == 0) h = 12;
  }
  hour = ToBcd(h);
  TsrText t;
  if (hours24 || (hour >> 4) != 0) t.Add(char('0' + (hour >> 4)));
  t.Add(char('0' + (hour & 0x0F)));
  t.Add(':');
  AddDigits(t, min);
  t.Add('.');
  AddDigits(t, sec);
  t.Add(suffix);
  return t;
}

TsrText RtcDate(bool dayFirst) {
  uint8_t century = RtcRead(kCentury);
  uint8_t day = RtcRead(kDay);
  uint8_t month = RtcRead(kMonth);
  uint8_t year = RtcRead(kYear);
  if (RtcRead(kStatusB) & kBinary) {
    century = ToBcd(century);
    day = ToBcd(day);
    month = ToBcd(month);
    year = ToBcd(year);
  }
  const uint8_t first = dayFirst ? day : month;
  const uint8_t second = dayFirst ? month : day;
  TsrText t;
  if ((first >> 4) != 0) t.Add(char('0' + (first >> 4)));
  t.Add(char('0' + (first & 0x0F)));
  t.Add('/');
  AddDigits(t, second);
  t.Add('/');
  AddDigits(t, century);
  AddDigits(t, year);
  return t;
}

TsrText RtcDayName() {
  uint8_t day = RtcRead(kDay);
  uint8_t month = RtcRead(kMonth);
  uint8_t year = RtcRead(kYear);
  uint8_t century = RtcRead(kCentury);
  if (!(RtcRead(kStatusB) & kBinary)) {
    day = FromBcd(day);
    month = FromBcd(month);
    year = FromBcd(year);
    century = FromBcd(century);
  }
  // Zeller's congruence for the Gregorian calendar, in 16 bits.
  uint16_t y = uint16_t(century * 100 + year);
  uint16_t m = month;
  if (m < 3) {
    m = uint16_t(m + 12);
    y = uint16_t(y - 1);
  }
  const uint16_t K = uint16_t(y % 100), J = uint16_t(y / 100);
  const uint16_t w = uint16_t((m + 1) * 26 / 10 + day + K + K / 4 + J / 4 + 5 * J);
  static const char* const kNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
  return TsrText(kNames[(w + 5) % 7]);
}
