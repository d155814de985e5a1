// velkpress HEX...: presses buttons of the emulated remote-control receiver
// of the running jukebox (the machine file VELK_MACHINE names, else the
// jukebox's own, found from VELK_DRIVES or the current folder): each HEX is
// the bytes the receiver sends for one press, 12 hexadecimal digits for an
// irman, 6 for an x10 (velk's remchk shows the code each press gives).
#include <string>

#include "devices/host/host_press.h"
#include "devices/serial/remote_presses.h"
#include "platform/host/host.h"
#include "platform/machine/machine_settings.h"

namespace {

void Say(const std::string& line) {
  const std::string text = line + "\n";
  HostWrite(2, text.data(), text.size());
}

bool IsPress(const std::string& hex) {
  if (hex.size() != 12 && hex.size() != 6) return false;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string machine;
  if (argc < 2) {
    Say("usage: velkpress HEX... (12 hexadecimal digits a press for irman, 6 for x10)");
    return 1;
  }
  std::string error;
  if (!MachineSettingsJukeboxFile(machine, error)) {
    Say("velkpress: " + error);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string hex = argv[i];
    if (!IsPress(hex)) {
      Say("velkpress: a press is 12 hexadecimal digits (irman) or 6 (x10), not '" + hex + "'");
      return 1;
    }
    if (!HostPressBoxSend(RemotePressBoxPath(machine), hex + "\n", error)) {
      Say("velkpress: " + error);
      return 1;
    }
  }
  return 0;
}
