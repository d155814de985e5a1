// Program end: the exit hooks, the final step, and the termination that a
// recorded signal brings at the next interrupt point between operations.
#include "platform/machine/program_end.h"

#include "platform/host/host.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/machine.h"

namespace {

ExitHook gExitHooks[16];
int gExitHookCount = 0;
bool gExiting = false;
ExitFinal gExitFinal = nullptr;
TerminationHook gTerminationHook = nullptr;
bool gTerminating = false;
bool gEndIsFailure = false;
// The end under way: its code, and whether PlatformExit is running.
bool gEnding = false;
int gEndCode = 0;

bool SignalPending(bool) { return !gTerminating && HostSignalRecorded() != 0; }

void SignalDeliver() {
  // Once: a second signal during the shut-down only waits its turn.
  gTerminating = true;
  const int sig = HostSignalTake();
  if (gTerminationHook) gTerminationHook();
  PlatformExit(128 + sig);
}

// While the shut-down runs, the signal descriptor must not wake its waits.
int SignalFd() { return gTerminating ? -1 : HostSignalFd(); }

constexpr InterruptSource kSignalSource = {"signals", SignalPending, SignalDeliver, nullptr, SignalFd, true};

}  // namespace

void AtPlatformExit(ExitHook hook) {
  for (int i = 0; i < gExitHookCount; ++i)
    if (gExitHooks[i] == hook) return;
  if (gExitHookCount < 16) gExitHooks[gExitHookCount++] = hook;
}

void RunExitHooks() {
  if (gExiting) return;
  gExiting = true;
  // Last registered first, so the terminal is given back after the dumps.
  for (int i = gExitHookCount - 1; i >= 0; --i) gExitHooks[i]();
  gExitHookCount = 0;
  gExiting = false;
}

void SetExitFinal(ExitFinal final) { gExitFinal = final; }

bool ExitFinalSet() { return gExitFinal != nullptr; }

void PlatformExit(int code) {
  gEnding = true;
  gEndCode = code;
  RunExitHooks();
  gEnding = false;
  if (gExitFinal) gExitFinal(code);
  HostExitProcess(code);
}

void SetTerminationHook(TerminationHook hook) { gTerminationHook = hook; }

bool PlatformEndIsFailure() { return gEnding && !gTerminating && (gEndCode != 0 || gEndIsFailure); }

void SetEndIsFailure(bool on) { gEndIsFailure = on; }

// Every block opened starts with the signals recorded and no termination hook.
[[maybe_unused]] const bool kResetHookAdded = (MachineAddResetHook(ProgramEndStart), true);

void ProgramEndStart() {
  gTerminating = false;
  gTerminationHook = nullptr;
  gEndIsFailure = false;
  HostSignalsInstall();
  InterruptSourceAdd(&kSignalSource);
}
