#!/bin/sh
# make demo-view: the demo jukebox (tools/demo.sh) and velkview side by side
# in tmux: the jukebox in the left pane, velkview (its display, its text
# screen and the remote's buttons as keys) in the right one, both on the
# demo's machine file. Leaving velk ends both. Inside tmux already, the
# current window is split; without tmux the jukebox runs alone and the
# second command for another terminal is named.
#   tools/demo_view.sh [BUILD]
build=${1:-build}
tools=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build" && pwd) || exit 1
demo="$bin/demo"
# velkview on the demo's machine file (velkbox view reads it from the demo's
# velkbox.env); until velk and velktsr have made it, it says so and is
# started again.
view="sleep 1 && until BUILD='$bin' sh '$tools/velkbox' view '$demo'; do sleep 1; done"
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed; the jukebox runs here. For the live view, in a second terminal:"
  echo "  BUILD=$bin $tools/velkbox view $demo"
  exec sh "$tools/demo.sh" "$build"
fi
if [ -n "${TMUX:-}" ]; then
  pane=$(tmux split-window -h -d -P -F '#{pane_id}' "$view") || exit 1
  sh "$tools/demo.sh" "$build"
  rc=$?
  tmux kill-pane -t "$pane" 2>/dev/null
  exit $rc
fi
session="velk-demo-$$"
exec tmux new-session -s "$session" "sh '$tools/demo.sh' '$build'; tmux kill-session -t '$session'" \; \
  split-window -h -d "$view"
