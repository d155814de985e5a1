#!/bin/sh
# Installs what the build needs (cmake, g++, GoogleTest; clang for the fuzz
# targets, Google Benchmark for the benchmarks) when it is missing
# and apt-get can do it; otherwise says what to install.
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
# The fuzz targets and the benchmarks.
command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
[ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if command -v apt-get >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then sudo=""; elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; else sudo="none"; fi
  if [ "$sudo" != none ]; then
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing && exit 0
  fi
fi
echo "Please install:$missing" >&2
exit 1
