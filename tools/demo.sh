#!/bin/sh
# Sets up the demo jukebox folder (BUILD/demo) from tools/demo and runs velk
# in it, with sample songs and their database already loaded. Files already in the folder are kept, so changes made there stay;
# delete a file to get the example back.
build=${1:-build}
[ $# -gt 0 ] && shift
tools=$(cd "$(dirname "$0")" && pwd)
demo="$build/demo"
mkdir -p "$demo/LISTS" "$demo/DB"
for f in "$tools"/demo/*; do
  name=$(basename "$f")
  [ -e "$demo/$name" ] || cp "$f" "$demo/$name"
done
sh "$tools/demo_songs.sh" "$demo"
cd "$demo" && exec ../frontend/velk "$@"
