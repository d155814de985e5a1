// Waits, counting loops and the time of day, on the virtual or the host
// clock; the timer as an interrupt source (tick counter and vector 1Ch).
#include "platform/clock.h"

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"

namespace {

constexpr uint64_t kDayUs = 86400ull * 1000000;
constexpr uint64_t kTicksPerDay = 0x1800B0;   // as the BIOS counts them

bool gVirtual = true;
uint64_t gVirtualUs = 12ull * 3600 * 1000000;
uint64_t gHostStartMono = 0;
uint64_t gHostStartDayUs = 0;
uint64_t gLoopNsRemainder = 0;
uint32_t gLoopNs = 1000;

uint32_t gLastTick = 0;
bool gTickKnown = false;

// The ticks of the BIOS timer since midnight for a time of day in µs.
uint32_t TicksOfUs(uint64_t us) { return uint32_t((us % kDayUs) * kTicksPerDay / kDayUs); }

bool TimerPending(bool) { return !gTickKnown || TicksOfUs(ClockNowUs()) != gLastTick; }

void TimerDeliver() {
  // One run of vector 1Ch for every tick since the last point (a burst
  // after a long stretch without points is cut short, as a PC that had
  // interrupts off would lose ticks too).
  uint32_t now = TicksOfUs(ClockNowUs());
  PokeD(kBiosSeg, kBdaTicks, now);
  if (!gTickKnown) {
    gLastTick = now;
    gTickKnown = true;
  }
  uint32_t due = now >= gLastTick ? now - gLastTick : now + 1;  // midnight wrap
  if (due > 64) due = 64;
  gLastTick = now;
  for (uint32_t i = 0; i < due; ++i)
    if (InterruptHandler h = GetIntVec(0x1C)) h();
}

// The start of the next tick; the tick counter alone needs no wake-up (it is
// brought up to date at every interrupt point), so only a handler on 1Ch
// makes ticks events.
uint64_t TimerDeadline() {
  if (!GetIntVec(0x1C)) return kNoDeadline;
  const uint64_t now = ClockNowUs();
  const uint64_t dayStart = now - now % kDayUs;
  const uint64_t next = uint64_t(TicksOfUs(now)) + 1;
  return dayStart + (next * kDayUs + kTicksPerDay - 1) / kTicksPerDay;
}

constexpr InterruptSource kTimerSource = {"timer", TimerPending, TimerDeliver, TimerDeadline, nullptr, false};

}  // namespace

bool ClockIsVirtual() { return gVirtual; }

void ClockStart() {
  const MachineSettingsRecord& s = MachineSettings();
  gVirtual = s.virtualClock;
  gLoopNs = s.loopNs;
  gLoopNsRemainder = 0;
  gVirtualUs = uint64_t(s.startTimeSec) * 1000000;
  gHostStartMono = HostMonotonicUs();
  gHostStartDayUs = uint64_t(HostTimeOfDayCs()) * 10000;
  gTickKnown = false;
  InterruptSourceAddDevice(&kTimerSource);
}

uint64_t ClockNowUs() {
  if (gVirtual) return gVirtualUs;
  return gHostStartDayUs + (HostMonotonicUs() - gHostStartMono);
}

void ClockAdvanceUs(uint64_t us) {
  if (gVirtual) gVirtualUs += us;
}

void Delay(uint32_t ms) {
  const uint64_t end = ClockNowUs() + uint64_t(ms) * 1000;
  InterruptPoint();
  while (ClockNowUs() < end) PlatformWaitUntil(end);
}

void BusyLoop(uint32_t n) {
  if (n == 0) return;
  uint64_t ns = uint64_t(n) * gLoopNs + gLoopNsRemainder;
  gLoopNsRemainder = ns % 1000;
  uint64_t us = ns / 1000;
  if (gVirtual) {
    gVirtualUs += us;
  } else if (us > 0) {
    // Short loops spin on the host clock (a sleep would last far longer);
    // long ones sleep like any wait.
    uint64_t end = HostMonotonicUs() + us;
    if (us >= 2000) HostSleepUs(us);
    while (HostMonotonicUs() < end) {
    }
  }
  InterruptPointInOperation();
}

DosTime GetTimeOfDay() {
  uint64_t cs = (ClockNowUs() % kDayUs) / 10000;
  DosTime t;
  t.hundredths = uint8_t(cs % 100);
  t.second = uint8_t(cs / 100 % 60);
  t.minute = uint8_t(cs / 6000 % 60);
  t.hour = uint8_t(cs / 360000);
  return t;
}

uint32_t BiosTicks() {
  InterruptPoint();
  return PeekD(kBiosSeg, kBdaTicks);
}
