// Linux back end of the CMOS clock: the host's local date.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "devices/host/host_cmos_rtc.h"
#include "platform/host/host_sys.h"

void HostLocalDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  int64_t ns = 0;
  struct tm local;
  if (!SysClockGetTime(CLOCK_REALTIME, ns) || !SysLocalTime(ns / 1000000000, local)) {
    std::fprintf(stderr, "velk devices: the local date is unknown: %s\n", SysLastErrorText().c_str());
    std::exit(1);
  }
  year = uint16_t(local.tm_year + 1900);
  month = uint8_t(local.tm_mon + 1);
  day = uint8_t(local.tm_mday);
}
