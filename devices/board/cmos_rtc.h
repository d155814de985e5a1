// The CMOS real-time clock at ports 70h (register index; bit 7 masks NMI)
// and 71h (data): seconds 00h, minutes 02h, hours 04h, weekday 06h (1 is
// Sunday), day 07h, month 08h, year 09h, century 32h, status A 0Ah (bit 7
// while the clock updates) and status B 0Bh (bit 2: binary instead of BCD,
// bit 1: 24-hour instead of 12-hour with bit 7 of the hours as PM). The time
// is the platform clock's time of day, virtual or host; the date is the date
// of the run's first day (the host's local date, or a fixed date under the
// virtual clock) moved on by the days the clock has run. Status B and the
// other RAM bytes can be written; the clock registers follow the clock.
#pragma once

#include <cstdint>

// Claims ports 70h/71h; status B starts as 02h (24-hour, BCD).
void CmosRtcAttach();
// The date of the clock's first day. Under the virtual clock it is 2 April
// 2004 unless a test sets another; on the host clock the attach takes the
// host's local date.
void CmosRtcSetStartDate(uint16_t year, uint8_t month, uint8_t day);
