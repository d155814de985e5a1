#!/bin/sh
# Sets up the demo jukebox folder (BUILD/demo) with demo_setup.sh and runs the
# whole jukebox in it with `velkbox start`: velktsr resident on the display,
# then velk with sample songs and their database already loaded, and our
# player velkplay as Player. The three share one machine (the machine file
# MACHINE.VLK in the folder): one text screen, one keyboard buffer, one
# display, and the emulated remote's receiver. Leaving velk stops velktsr.
#   tools/demo.sh [BUILD [velk arguments]]
# The jukebox folder is BUILD/demo, or VELK_DEMO_FOLDER; its velkbox.env (made
# when missing) holds its machine settings, as a jukebox of velkbox new does.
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
if [ ! -e "$demo/velkbox.env" ]; then
  # The emulated infrared receiver on COM1 (UseIR=1 in the demo's VELK.CFG):
  # from another terminal, VELK_MACHINE=build/demo/MACHINE.VLK
  # build/frontend/velkpress 000000000101 presses a button (the README lists
  # them).
  printf '%s\n' "# The demo jukebox's machine settings (NAME=value lines; the environment wins)." \
    "VELK_DRIVES=C=$demo" "VELK_MACHINE=$demo/MACHINE.VLK" "VELK_COM1=irman" >"$demo/velkbox.env.new" &&
    mv "$demo/velkbox.env.new" "$demo/velkbox.env" || exit 1
fi
machine=$(sed -n 's/^VELK_MACHINE=//p' "$demo/velkbox.env" | head -n 1)
machine=${VELK_MACHINE:-${machine:-$demo/MACHINE.VLK}}
# A machine file no running program maps is left from an earlier demo (of
# an older build, perhaps, whose layout these programs refuse): the demo
# starts on a fresh one.
if ! grep -qsF "$machine" /proc/[0-9]*/maps; then
  rm -f "$machine" "$machine".*
fi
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
BUILD=$bin exec sh "$tools/velkbox" start "$demo" "$@"
