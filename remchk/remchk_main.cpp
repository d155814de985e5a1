// remchk: the remote test program. Starts the receiver with the front end's
// settings (no button map) and writes the code of every press on the console
// from the receive interrupt until a key is pressed.
#include <string>

#include "config/ini.h"
#include "config/settings.h"
#include "config/state.h"
#include "devices/setup/machine_setup.h"
#include "platform/bios/console.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "remote/receiver.h"

namespace {

int RemchkRun(int argc, char** argv) {
  ConWriteLine();
  ConWriteLine("REMCHK v1.0");
  ConWriteLine("Remote control test for the VeLK jukebox.");
  ConWriteLine("Prints the code of every button press.");
  ConWriteLine();
  if (argc < 2) {
    if (!IniOpen("VELK.CFG")) {
      ConWriteLine("Error opening VELK.CFG");
      return 1;
    }
  } else if (!IniOpen(argv[1])) {
    ConWriteLine(std::string("Error opening config file:") + argv[1]);
    return 1;
  }
  StateVersionText = "1.49b1";
  SettingsLoad();
  if (!Settings.UseIR && !Settings.UseX10) {
    ConWriteLine("IR/X10 not enabled in VELK.CFG");
  } else {
    IrMapClear();
    IrSetDelay(uint16_t(Settings.Delay));
    IrSetPort(Settings.Comport);
    if (Settings.UseX10) IrInitX10();
    else IrSearchDevice();
    IrEchoCodes = true;
    if (IrActive) {
      ConWriteLine("Press buttons on remote. Hit any key to stop test.");
      // The key stays in the buffer; codes are written by the interrupt.
      while (!BiosWaitKey(18)) {
      }
      IrShutOff();
    } else {
      ConWriteLine("Unable to initialized IR Device. Check settings.");
      const UartPortState* s = UartState(IrUart, IrPort);
      if (s && s->inUse) UartClose(IrUart, IrPort);
    }
  }
  ConWriteLine("REMCHK complete.");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  MachineStart();
  PlatformExit(RemchkRun(argc, argv));
}
