// Terminate and stay resident: the test seam, the detaching, and the loop the
// resident copy lives in.
#include "platform/resident.h"

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_settings.h"
#include "platform/screen_view.h"

namespace {

// About one BIOS tick: each wait lets the clock run the ticks that came due.
constexpr uint32_t kResidentWaitMs = 55;

}  // namespace

void StayResident() {
  if (ExitFinalSet()) PlatformExit(0);
  // The terminal goes back to the shell with the parent; the resident copy
  // never draws on it.
  ScreenViewRelease();
  if (!HostDetach()) PlatformExit(0);
  ResidentLoop();
}

void ResidentLoop() {
  HostStopOnTerm();
  while (!HostStopRequested()) {
    Delay(kResidentWaitMs);
    // A virtual wait returns at once: a copy on its own machine is paced by
    // the host so that it does not take a whole core.
    if (MachineSettings().virtualClock) HostSleepUs(uint64_t(kResidentWaitMs) * 1000);
  }
  PlatformExit(0);
}
