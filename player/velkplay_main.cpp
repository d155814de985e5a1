// velkplay: our own player. Started by velk through the command interpreter
// like any player: options, then a playlist, a song or a drive pattern.
#include "devices/machine_setup.h"
#include "platform/machine.h"
#include "player/vp_player.h"

int main(int argc, char** argv) {
  MachineStart();
  VpParseArgs(argc, argv);
  PlatformExit(VpRun());
}
