#!/bin/sh
# Builds the libFuzzer targets with clang (every library instrumented, with
# AddressSanitizer and UndefinedBehaviorSanitizer), writes the seed corpus,
# and runs each target for a short time.
#
#   fuzz/run.sh [target...]   targets: mp3 ogg fla ape m4a opu id3v2 cp437 m3d m3u ini
#                             state keys terminal dos menu velkcmd machine_settings
#                             machine_file decode peer_lines
#                             (default: all)
#
# FUZZ_TIME   seconds per target (default 30)
# FUZZ_OUT    build folder; corpora and findings go below it (default build-fuzz)
#
# A finding is written as FUZZ_OUT/TARGET-crash-..., -timeout-... or -leak-...; the
# script ends with status 1 when any target found something.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${FUZZ_OUT:-$ROOT/build-fuzz}
TIME=${FUZZ_TIME:-30}
TARGETS=${*:-mp3 ogg fla ape m4a opu id3v2 cp437 m3d m3u ini state keys terminal dos menu velkcmd machine_settings machine_file decode peer_lines velkweb}
JOBS=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipping the fuzz targets"
  exit 0
fi
mkdir -p "$OUT" || exit 2
# A machine with clang but without the libFuzzer runtime cannot build them.
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
  >"$OUT/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$OUT/probe.cpp" -o "$OUT/probe" >/dev/null 2>&1; then
  echo "fuzz: clang++ has no libFuzzer runtime (libclang-rt-dev); skipping the fuzz targets"
  exit 0
fi
cmake -S "$ROOT" -B "$OUT" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELK_FUZZ=ON -DVELK_TESTS=OFF >/dev/null || exit 2
targets=""
for t in $TARGETS; do targets="$targets fuzz_$t"; done
cmake --build "$OUT" -j "$JOBS" --target fuzz_make_seeds $targets >"$OUT/build.log" 2>&1 || {
  tail -n 40 "$OUT/build.log"
  exit 2
}
"$OUT/fuzz/fuzz_make_seeds" "$OUT/seeds" || exit 2

# The longest input of a target: a .m3d reaches the full store (record 0 and
# 14,800 records of 200 bytes, and some beyond), a machine file its block;
# a menu is read once a key, so it stays small.
max_len() {
  case $1 in
    m3d) echo 3000000 ;;
    machine_file) echo 25000 ;;
    menu) echo 4096 ;;
    *) echo 20000 ;;
  esac
}

status=0
for t in $TARGETS; do
  echo "== fuzz $t (${TIME}s)"
  mkdir -p "$OUT/corpus/$t" "$OUT/seeds/$t"
  if ! "$OUT/fuzz/fuzz_$t" "$OUT/corpus/$t" "$OUT/seeds/$t" -max_total_time="$TIME" -max_len="$(max_len "$t")" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$OUT/$t-" >"$OUT/$t.log" 2>&1; then
    echo "   FOUND SOMETHING: see $OUT/$t.log"
    tail -n 30 "$OUT/$t.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units' "$OUT/$t.log" | tail -n 1
  fi
done
exit $status
