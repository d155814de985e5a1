// Host back end of the CMOS clock (host_linux_cmos_rtc.cpp): the host's
// local date, the date of the clock's first day on the host clock.
#pragma once

#include <cstdint>

// Today's local date.
void HostLocalDate(uint16_t& year, uint8_t& month, uint8_t& day);
