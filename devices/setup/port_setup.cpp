// Attaching the ports from the machine settings, and releasing them.
#include "devices/setup/port_setup.h"

#include "devices/board/attachment.h"
#include "devices/board/parallel_port.h"
#include "devices/board/uart.h"
#include "devices/serial/remote_presses.h"
#include "platform/host/host.h"
#include "platform/machine/machine_settings.h"

bool AttachmentAttachAll(std::string& error) {
  const MachineSettingsRecord& s = MachineSettings();
  for (uint8_t n = 1; n <= 3; ++n) {
    const Attachment* a = nullptr;
    std::string arg;
    if (!AttachmentParse(kLptSetting[n - 1], s.lpt[n - 1], kAttachParallel, a, arg, error)) return false;
    // A port with nothing on it is left unclaimed: its addresses read FFh,
    // as on a PC without that port.
    if (a == &kAttachNone) continue;
    std::string why;
    if (!ParallelAttach(n, *a, arg, why)) {
      error = std::string(kLptSetting[n - 1]) + "=" + s.lpt[n - 1] + " cannot be attached: " + why;
      return false;
    }
  }
  // The four UARTs are there whatever hangs on them, as on a PC with four
  // serial ports.
  for (uint8_t n = 1; n <= 4; ++n) {
    const Attachment* a = nullptr;
    std::string arg;
    if (!AttachmentParse(kComSetting[n - 1], s.com[n - 1], kAttachSerial, a, arg, error)) return false;
    std::string why;
    if (!UartAttach(n, *a, arg, why)) {
      error = std::string(kComSetting[n - 1]) + "=" + s.com[n - 1] + " cannot be attached: " + why;
      return false;
    }
  }
  if (!s.remoteFile.empty()) {
    std::string script;
    if (!HostReadWholeFile(s.remoteFile, script)) {
      error = "VELK_REMOTE: " + s.remoteFile + " cannot be read";
      return false;
    }
    if (!RemotePressesStart(script, error)) return false;
  }
  return RemotePressBoxStart(s.machineFile, error);
}

void AttachmentDetachAll() {
  RemotePressBoxStop();
  ParallelDetachAll();
  UartDetachAll();
}
