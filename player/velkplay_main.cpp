// velkplay: our own player. Started by velk through the command interpreter
// like any player: options, then a playlist, a song or a drive pattern.
#include "devices/setup/machine_setup.h"
#include "platform/machine/machine.h"
#include "platform/machine/program_end.h"
#include "player/vp_player.h"

namespace {

// A DOS player sets the text mode back when it leaves, so the screen is blank
// again for whoever shows it next: velk, and velktsr, which takes the
// player's mark on it for a player still there.
void BlankScreenAtExit() {
  for (uint16_t off = 0; off < 25 * 160; off += 2) PokeW(kTextSeg, off, 0x0720);
  PokeW(kBiosSeg, kBdaCursorPos, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Registered before the machine's own hooks, so it runs after them: the
  // dumps still show the player's last screen.
  AtPlatformExit(BlankScreenAtExit);
  MachineStart();
  VpParseArgs(argc, argv);
  PlatformExit(VpRun());
}
