#!/bin/sh
# Installs what the build needs when it is missing and apt-get can do it:
#   install-deps.sh          cmake, g++, make, GoogleTest, python3, FFmpeg and ALSA libraries (the build,
#                            the tests, the layers check), ffmpeg, sox and mpcenc (the player's tests
#                            make their tones with them)
#                            libcdio and its paranoia layer (real CD drives), libpng (velkview's
#                            pictures of the display)
#                            lcdproc (LCDd, which the display mirror's tests run with its text driver), cpp-httplib
#                            (velkweb) and chromium (the browser velkweb's page test drives)
#   install-deps.sh fuzz     clang with the libFuzzer runtime (the fuzz targets)
#   install-deps.sh bench    Google Benchmark (the benchmarks), TagLib, mutagen and mpd with mpc
#                            (the tag readers other players use, timed beside ours)
# Without apt-get (or the right to use it) it says what to install; for the
# optional parts it then only warns.
what=${1:-build}
missing=""
case $what in
  build)
    command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
    command -v g++ >/dev/null 2>&1 || missing="$missing g++"
    command -v make >/dev/null 2>&1 || missing="$missing make"
    command -v python3 >/dev/null 2>&1 || missing="$missing python3"
    [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
    [ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
    command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
    for lib in libavformat libavcodec libswresample libavutil; do
      pkg-config --exists $lib 2>/dev/null || missing="$missing $lib-dev"
    done
    pkg-config --exists alsa 2>/dev/null || missing="$missing libasound2-dev"
    command -v ffmpeg >/dev/null 2>&1 || missing="$missing ffmpeg"
    command -v sox >/dev/null 2>&1 || missing="$missing sox"
    command -v mpcenc >/dev/null 2>&1 || missing="$missing musepack-tools"
    [ -f /usr/include/cdio/cdio.h ] || missing="$missing libcdio-dev"
    [ -f /usr/include/cdio/paranoia/paranoia.h ] || missing="$missing libcdio-paranoia-dev"
    [ -x /usr/sbin/LCDd ] || command -v LCDd >/dev/null 2>&1 || missing="$missing lcdproc"
    [ -f /usr/include/png.h ] || missing="$missing libpng-dev"
    # velkweb's HTTP library, and the browser its page's test drives.
    [ -f /usr/include/httplib.h ] || missing="$missing libcpp-httplib-dev"
    command -v chromium >/dev/null 2>&1 || missing="$missing chromium"
    ;;
  fuzz)
    command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 || missing="$missing libclang-rt-dev"
    ;;
  bench)
    [ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
    [ -f /usr/include/taglib/fileref.h ] || missing="$missing libtag1-dev"
    # Debian's python3-mutagen serves the system's python, which the benchmark uses.
    python=/usr/bin/python3
    [ -x "$python" ] || python=python3
    "$python" -c "import mutagen" >/dev/null 2>&1 || missing="$missing python3-mutagen"
    # The music daemon beside the Add benchmark, and its client (optional).
    command -v mpd >/dev/null 2>&1 || missing="$missing mpd"
    command -v mpc >/dev/null 2>&1 || missing="$missing mpc"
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
