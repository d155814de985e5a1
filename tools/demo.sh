#!/bin/sh
# Sets up the demo jukebox folder (BUILD/demo) with demo_setup.sh and runs
# velk in it, with sample songs and their database already loaded.
#   tools/demo.sh [BUILD [velk arguments]]
build=${1:-build}
[ $# -gt 0 ] && shift
tools=$(cd "$(dirname "$0")" && pwd)
demo="$build/demo"
sh "$tools/demo_setup.sh" "$demo" || exit 1
# The player velk starts (Player=velkplay) is found on PATH beside velk.
PATH="$(cd "$build/frontend" && pwd):$PATH"; export PATH
cd "$demo" && exec ../frontend/velk "$@"
