// One velk a machine: the front end claims the machine file it runs on, so
// that a second velk started on the same machine is refused instead of
// driving it too. The claim is a lock file beside the machine file (its name
// + ".velk") that the process holds until it ends; velktsr, the player and
// the tools never claim and share the machine as before.
#pragma once

#include <string>

// Claims the machine of the settings (MachineSettings().machineFile) for
// this program as its front end, before the machine is opened; a private
// machine needs no claim. False with one line in `error` when another velk
// holds the machine, its lock file is not this user's alone (another user's
// planted there, or one open to others: left as it is), or it cannot be used.
bool MachineClaimFrontEnd(std::string& error);
