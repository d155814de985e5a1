// Linux back end of the CMOS clock: the host's local date.
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/cmos_rtc.h"

void HostLocalDate(uint16_t& year, uint8_t& month, uint8_t& day) {
  const time_t now = time(nullptr);
  struct tm local;
  if (now == time_t(-1) || localtime_r(&now, &local) == nullptr) {
    std::fprintf(stderr, "velk devices: the local date is unknown: %s\n", std::strerror(errno));
    std::exit(1);
  }
  year = uint16_t(local.tm_year + 1900);
  month = uint8_t(local.tm_mon + 1);
  day = uint8_t(local.tm_mday);
}
