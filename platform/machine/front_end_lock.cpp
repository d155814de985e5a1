// The front end's claim on its machine file, through the host's lock file.
#include "platform/machine/front_end_lock.h"

#include "platform/host/host_lock.h"
#include "platform/machine/machine_settings.h"

bool MachineClaimFrontEnd(std::string& error) {
  const std::string& machine = MachineSettings().machineFile;
  if (machine.empty()) return true;
  const std::string lock = machine + ".velk";
  int holder = 0;
  std::string why;
  switch (HostLockFileTake(lock, holder, why)) {
    case HostLockResult::kTaken:
      return true;
    case HostLockResult::kHeld:
      error = "velk is already running on the machine file " + machine;
      if (holder > 0) error += " (process " + std::to_string(holder) + ")";
      error += "; end it first or name another machine file with VELK_MACHINE";
      return false;
    case HostLockResult::kRefused:
      // Another user's file in the lock's place would let them hold the
      // machine or read the number written in it.
      error = "velk cannot claim the machine file " + machine + ": its lock file " + lock + " is refused: " + why +
              "; remove it if it is not yours, or name another machine file with VELK_MACHINE";
      return false;
    case HostLockResult::kFailed:
      break;
  }
  error = "velk cannot claim the machine file " + machine + ": its lock file " + lock + ": " + why +
          "; name another machine file with VELK_MACHINE";
  return false;
}
