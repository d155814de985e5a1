#!/bin/sh
# Runs velk in the demo jukebox folder that the build sets up.
build=${1:-build}
demo="$build/demo"
mkdir -p "$demo"
cd "$demo" && exec "../frontend/velk"
