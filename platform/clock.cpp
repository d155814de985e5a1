// Waits, counting loops and the time of day, on the virtual or the host clock.
#include "platform/clock.h"

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"

namespace {

constexpr uint64_t kDayUs = 86400ull * 1000000;
constexpr uint64_t kTickUs = 54925;   // one BIOS tick, rounded

bool gVirtual = true;
uint64_t gVirtualUs = 12ull * 3600 * 1000000;
uint64_t gHostStartMono = 0;
uint64_t gHostStartDayUs = 0;
uint64_t gLoopNsRemainder = 0;
uint32_t gLoopNs = 1000;

}  // namespace

void ClockStart() {
  const MachineSettingsRecord& s = MachineSettings();
  gVirtual = s.virtualClock;
  gLoopNs = s.loopNs;
  gLoopNsRemainder = 0;
  gVirtualUs = uint64_t(s.startTimeSec) * 1000000;
  gHostStartMono = HostMonotonicUs();
  gHostStartDayUs = uint64_t(HostTimeOfDayCs()) * 10000;
}

uint64_t ClockNowUs() {
  if (gVirtual) return gVirtualUs;
  return gHostStartDayUs + (HostMonotonicUs() - gHostStartMono);
}

void ClockAdvanceUs(uint64_t us) {
  if (gVirtual) gVirtualUs += us;
}

void Delay(uint32_t ms) {
  uint64_t end = ClockNowUs() + uint64_t(ms) * 1000;
  InterruptPoint();
  for (;;) {
    uint64_t now = ClockNowUs();
    if (now >= end) break;
    // Step at most one tick, so timer handlers run at their pace.
    uint64_t step = end - now < kTickUs ? end - now : kTickUs;
    if (gVirtual) {
      gVirtualUs += step;
    } else {
      HostSleepUs(step < 5000 ? step : 5000);
    }
    InterruptPoint();
  }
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
  InterruptPoint();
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
