// Terminate and stay resident: the test seam, the detaching, and the loop the
// resident copy lives in.
#include "platform/dos/resident.h"

#include <string>

#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/screen_view.h"
#include "platform/host/host.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/program_end.h"
#include "platform/machine/wait.h"

namespace {

// About one BIOS tick: each wait lets the clock run the ticks that came due.
constexpr uint32_t kResidentWaitMs = 55;

// The console lines written so far, as plain text on the terminal: the live
// screen view that showed them is gone once the terminal is given back.
void PrintConsoleLines() {
  std::string out;
  const int last = ConWhereX() > 1 ? ConWhereY() : ConWhereY() - 1;
  for (int row = 1; row <= last && row <= kConRows; ++row) {
    std::string text = ScreenRowText(uint8_t(row));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (char ch : text) out += Cp437ToUtf8(static_cast<unsigned char>(ch));
    out += "\n";
  }
  HostWrite(1, out.data(), out.size());
}

}  // namespace

void StayResident() {
  if (ExitFinalSet()) PlatformExit(0);
  // The terminal goes back to the shell with the parent; the resident copy
  // never draws on it.
  const bool shown = ScreenViewActive();
  ScreenViewRelease();
  if (shown) PrintConsoleLines();
  if (!HostDetach()) PlatformExit(0);
  KeyboardLeaveHost();
  ResidentLoop();
}

void ResidentLoop() {
  // On a shared machine's virtual clock the copy takes every tick the
  // program in the foreground passes, in step with it; the load is
  // reported (the parent ends) once it does.
  ClockFollowStart();
  HostDetachDone();
  // SIGTERM (or SIGINT, SIGHUP) is taken by the platform at the next
  // interrupt point, which ends the program through its exit hooks.
  for (;;) {
    Delay(kResidentWaitMs);
    // A virtual wait returns at once: a copy on its own machine is paced by
    // the host so that it does not take a whole core.
    if (MachineSettings().virtualClock && !ClockFollowing()) HostSleepUs(uint64_t(kResidentWaitMs) * 1000);
  }
}
