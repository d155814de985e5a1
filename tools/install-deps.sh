#!/bin/sh
# Installs what the build needs when it is missing and apt-get can do it:
#   install-deps.sh          cmake, g++, make, GoogleTest (the build and the tests),
#                            libcdio and its paranoia layer (real CD drives)
#   install-deps.sh fuzz     clang with the libFuzzer runtime (the fuzz targets)
#   install-deps.sh bench    Google Benchmark (the benchmarks)
# Without apt-get (or the right to use it) it says what to install; for the
# optional parts it then only warns.
what=${1:-build}
missing=""
case $what in
  build)
    command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
    command -v g++ >/dev/null 2>&1 || missing="$missing g++"
    command -v make >/dev/null 2>&1 || missing="$missing make"
    [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
    [ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
    [ -f /usr/include/cdio/cdio.h ] || missing="$missing libcdio-dev"
    [ -f /usr/include/cdio/paranoia/paranoia.h ] || missing="$missing libcdio-paranoia-dev"
    ;;
  fuzz)
    command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 || missing="$missing libclang-rt-dev"
    ;;
  bench)
    [ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
    ;;
esac
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if command -v apt-get >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then sudo=""; elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; else sudo="none"; fi
  if [ "$sudo" != none ]; then
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing && exit 0
  fi
fi
echo "Please install:$missing" >&2
[ "$what" = build ] && exit 1
exit 0
