#!/usr/bin/env bash
# Sets up, builds and runs every test with ctest.
#   ZQ_BUILD_DIR   build folder (default build/release)
#   ZQ_SANITIZE=1  build with AddressSanitizer + UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=${ZQ_BUILD_DIR:-build/release}
san=${ZQ_SANITIZE:-0}
jobs=${ZQ_JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DZQ_WERROR=ON -DZQ_SANITIZE=$([ "$san" = 1 ] && echo ON || echo OFF) \
      -DZQ_BUILD_BENCH=$([ "$san" = 1 ] && echo OFF || echo ON) >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
