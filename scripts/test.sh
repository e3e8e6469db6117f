#!/usr/bin/env bash
# Sets up, builds and runs every test with ctest; fails when a test fails or none ran.
#   ZQ_BUILD_DIR   build folder (default build/release, shared with run.sh)
#   ZQ_SANITIZE=1  build with AddressSanitizer + UndefinedBehaviorSanitizer
#   ZQ_JOBS        parallel build and test jobs (default: number of cores)
#   ZQ_SOAK=1      also run the 50-client loopback soak (label "soak", ZQ_SOAK_SECONDS, default
#                  60); CI always runs it
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=$(./scripts/configure.sh)
jobs=${ZQ_JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Under the sanitizers headless frames are drawn in software: Mesa's offscreen driver is unloaded
# before LeakSanitizer looks, so its own allocations would read as leaks of an unknown module.
if [ "${ZQ_SANITIZE:-0}" = 1 ]; then export ZQ_HEADLESS_RENDERER=${ZQ_HEADLESS_RENDERER:-software}; fi
skip=()
if [ "${ZQ_SOAK:-0}" != 1 ]; then
  skip=(-LE soak)
  echo "test: skipping the soak (ZQ_SOAK=1 runs it)"
fi
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600 "${skip[@]}"
