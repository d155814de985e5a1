#!/bin/sh
# Sets up a demo jukebox folder: the example's files from tools/demo, the
# sample songs and their database. Files already in the folder are kept, so
# changes made there stay; delete a file to get the example back.
#   tools/demo_setup.sh FOLDER
set -eu
tools=$(cd "$(dirname "$0")" && pwd)
demo=$1
mkdir -p "$demo/LISTS" "$demo/DB"
for f in "$tools"/demo/*; do
  name=$(basename "$f")
  [ -e "$demo/$name" ] || cp "$f" "$demo/$name"
done
sh "$tools/demo_songs.sh" "$demo"
