#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan+UBSan) and runs each one for a few seconds
# from its seed corpus, so that the targets keep building and their first inputs keep passing.
#   ZQ_FUZZ_DIR      build folder (default build/fuzz)
#   ZQ_FUZZ_SECONDS  seconds per target (default 10)
#   ZQ_JOBS          parallel build jobs (default: number of cores)
#   ZQ_DEBUG_INFO    full, lines (default) or none
# For a long run: build/fuzz/fuzz/<area>/zq_fuzz_<name> -max_total_time=3600 NEW_DIR fuzz/<area>/seeds
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ZQ_FUZZ_DIR:-build/fuzz}
seconds=${ZQ_FUZZ_SECONDS:-10}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_BUILD_FUZZ=ON \
  -DZQ_SANITIZE=ON -DZQ_WERROR=ON -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF -DZQ_DEBUG_INFO="${ZQ_DEBUG_INFO:-lines}" >/dev/null
targets=$(ninja -C "$dir" -t targets all | sed -n 's/^\(zq_fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || { echo "fuzz-smoke: no fuzz targets found" >&2; exit 1; }
# shellcheck disable=SC2086
cmake --build "$dir" -j "${ZQ_JOBS:-$(nproc)}" --target $targets
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
for t in $targets; do
  bin=$(find "$dir/fuzz" -type f -name "$t" -perm -u+x | head -1)
  [ -n "$bin" ] || { echo "fuzz-smoke: $t was not built" >&2; exit 1; }
  area=$(basename "$(dirname "$bin")")
  seeds=fuzz/$area/seeds
  mkdir -p "$work/$t"
  echo "fuzz-smoke: $t for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$bin" -max_total_time="$seconds" -print_final_stats=1 "$work/$t" "$seeds" 2>"$work/$t.log" || { tail -40 "$work/$t.log" >&2; exit 1; }
  else
    "$bin" -max_total_time="$seconds" -print_final_stats=1 "$work/$t" 2>"$work/$t.log" || { tail -40 "$work/$t.log" >&2; exit 1; }
  fi
  grep -E "^stat::number_of_executed_units" "$work/$t.log" || true
done
echo "fuzz-smoke: every target ran"
