#!/bin/sh
# Sets up the demo jukebox folder (BUILD/demo) with demo_setup.sh and runs the
# whole jukebox in it: velktsr resident on the display, then velk with sample
# songs and their database already loaded, and our player velkplay as Player.
# The three share one machine (the machine file MACHINE.VLK in the folder):
# one text screen, one keyboard buffer, one display, and the emulated remote's
# receiver. Leaving velk stops velktsr.
#   tools/demo.sh [BUILD [velk arguments]]
# The jukebox folder is BUILD/demo, or VELK_DEMO_FOLDER.
# VELK_DEMO_DISPLAY chooses the emulated display: parallel (the HD44780 on
# LPT1, the default), serial (a serial module on COM2), serpar (the
# Serial-Parallel module), vfd or gameboy (on LPT1).
build=${1:-build}
[ $# -gt 0 ] && shift
tools=$(cd "$(dirname "$0")" && pwd)
demo=${VELK_DEMO_FOLDER:-$build/demo}
sh "$tools/demo_setup.sh" "$demo" || exit 1
bin=$(cd "$build" && pwd)
demo=$(cd "$demo" && pwd -P)
# The player velk starts (Player=velkplay) is found on PATH beside velk.
PATH="$bin/frontend:$PATH"; export PATH
VELK_MACHINE="$demo/MACHINE.VLK"; export VELK_MACHINE
# A machine file no running program maps is left from an earlier demo (of
# an older build, perhaps, whose layout these programs refuse): the demo
# starts on a fresh one.
if ! grep -qsF "$VELK_MACHINE" /proc/[0-9]*/maps; then
  rm -f "$VELK_MACHINE" "$VELK_MACHINE".*
fi
# The emulated infrared receiver on COM1 (UseIR=1 in the demo's VELK.CFG):
# from another terminal, VELK_MACHINE=build/demo/MACHINE.VLK
# build/frontend/velkpress 000000000101 presses a button (the README lists
# them).
VELK_COM1=${VELK_COM1:-irman}; export VELK_COM1
# The display kind: its section named in LCD= of the demo's velklcd.cfg (set
# from VELK_DEMO_DISPLAY, else as the file has it), its emulated device on
# its port.
case "${VELK_DEMO_DISPLAY:-}" in
  "") section="" ;;
  parallel) section="Parallel LCD" ;;
  serial) section="Serial LCD" ;;
  serpar) section="Serial-Parallel LCD" ;;
  vfd) section="VFD" ;;
  gameboy) section="Gameboy" ;;
  *) echo "VELK_DEMO_DISPLAY must be parallel, serial, serpar, vfd or gameboy, not '$VELK_DEMO_DISPLAY'" >&2
     exit 1 ;;
esac
if [ -n "$section" ]; then
  if ! grep -q "^\[$section\]" "$demo/velklcd.cfg"; then
    echo "$demo/velklcd.cfg has no [$section] section: delete the file to get the example back" >&2
    exit 1
  fi
  # The file is replaced only once its new contents are whole.
  sed "s/^LCD=.*/LCD=$section/" "$demo/velklcd.cfg" >"$demo/velklcd.cfg.new" &&
    mv "$demo/velklcd.cfg.new" "$demo/velklcd.cfg" || exit 1
fi
case "$(sed -n 's/^LCD=//p' "$demo/velklcd.cfg" | head -n 1 | tr -d '\r')" in
  "Parallel LCD") VELK_LPT1=${VELK_LPT1:-hd44780} ;;
  "Serial LCD") VELK_LPT1=${VELK_LPT1:-none}; VELK_COM2=${VELK_COM2:-lcd-serial}; export VELK_COM2 ;;
  "Serial-Parallel LCD") VELK_LPT1=${VELK_LPT1:-serpar} ;;
  VFD) VELK_LPT1=${VELK_LPT1:-vfd} ;;
  Gameboy) VELK_LPT1=${VELK_LPT1:-gameboy} ;;
esac
[ -n "${VELK_LPT1:-}" ] && export VELK_LPT1
cd "$demo" || exit 1
tsr=""
if [ -x "$bin/tsr/velktsr" ]; then
  # Resident: it detaches and lives on until SIGTERM; it is found again by
  # the path it was started with.
  tsr="$bin/tsr/velktsr"
  "$tsr" >/dev/null || tsr=""
fi
# Only the resident copy of this demo: the one started by that path whose
# current folder is the demo's.
stop_tsr() {
  [ -n "$tsr" ] || return 0
  stopped=""
  for pid in $(pgrep -x -f "$tsr"); do
    [ "$(readlink "/proc/$pid/cwd")" = "$demo" ] && kill -TERM "$pid" 2>/dev/null && stopped="$stopped $pid"
  done
  # It ends within a tick or two; the demo ends once it has (at most 5 s).
  for pid in $stopped; do
    n=0
    while [ $n -lt 50 ] && [ -n "$(readlink "/proc/$pid/cwd" 2>/dev/null)" ]; do
      sleep 0.1
      n=$((n + 1))
    done
  done
  return 0
}
trap stop_tsr EXIT
trap 'exit 130' INT TERM HUP
"$bin/frontend/velk" "$@"
