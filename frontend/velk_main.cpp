// velk: the front end. The small PC is put together first, once velk has
// claimed its machine (one velk a machine); then start-up, the menus and
// shut-down run with the command line, and the program ends with their exit
// code.
#include <string>
#include <vector>

#include "devices/setup/machine_setup.h"
#include "frontend/startup.h"
#include "platform/machine/front_end_lock.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"

int main(int argc, char** argv) {
  MachineStart(MachineClaimFrontEnd);
  MachineMirrorDisplay();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  PlatformExit(VelkRun(args));
}
