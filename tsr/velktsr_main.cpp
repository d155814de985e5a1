// velktsr: the resident display program. Puts the machine together, then
// installs itself and stays resident.
#include "devices/setup/machine_setup.h"
#include "tsr/tsr.h"

int main() {
  MachineStart();
  MachineMirrorDisplay();
  TsrInstall();
}
