// velk: the front end. The machine is put together first; the program
// proper follows in later work.
#include "devices/machine_setup.h"
#include "platform/console.h"
#include "platform/machine.h"

int main() {
  MachineStart();
  ConWriteLine("velk: the front end is not built yet.");
  PlatformExit(0);
}
