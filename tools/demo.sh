#!/bin/sh
# Sets up the demo jukebox folder (BUILD/demo) with demo_setup.sh and runs the
# whole jukebox in it: velktsr resident on the display, then velk with sample
# songs and their database already loaded, and our player velkplay as Player.
# The three share one machine (the machine file MACHINE.VLK in the folder):
# one text screen, one keyboard buffer, one display, and the emulated remote's
# receiver. Leaving velk stops velktsr.
#   tools/demo.sh [BUILD [velk arguments]]
build=${1:-build}
[ $# -gt 0 ] && shift
tools=$(cd "$(dirname "$0")" && pwd)
demo="$build/demo"
sh "$tools/demo_setup.sh" "$demo" || exit 1
bin=$(cd "$build" && pwd)
demo=$(cd "$demo" && pwd)
# The player velk starts (Player=velkplay) is found on PATH beside velk.
PATH="$bin/frontend:$PATH"; export PATH
VELK_MACHINE="$demo/MACHINE.VLK"; export VELK_MACHINE
# The emulated infrared receiver on COM1 (UseIR=1 in the demo's VELK.CFG):
# from another terminal, VELK_MACHINE=build/demo/MACHINE.VLK
# build/frontend/velkpress 000000000101 presses a button (the README lists
# them).
VELK_COM1=${VELK_COM1:-irman}; export VELK_COM1
cd "$demo" || exit 1
tsr=""
if [ -x "$bin/tsr/velktsr" ]; then
  # Resident: it detaches and lives on until SIGTERM; it is found again by
  # the path it was started with.
  tsr="$bin/tsr/velktsr"
  "$tsr" >/dev/null || tsr=""
fi
stop_tsr() { [ -n "$tsr" ] && pkill -TERM -x -f "$tsr" 2>/dev/null; }
trap stop_tsr EXIT
trap 'exit 130' INT TERM HUP
"$bin/frontend/velk" "$@"
