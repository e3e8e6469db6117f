#!/usr/bin/env bash
# Configures the build folder that run.sh and test.sh share. Both pass the same options, so
# neither one's configure changes the other's cached flags and neither rebuilds the other's
# objects.
#   ZQ_BUILD_DIR   build folder (default build/release)
#   ZQ_SANITIZE=1  AddressSanitizer + UndefinedBehaviorSanitizer (benchmarks off)
#   ZQ_DEBUG_INFO  full, lines (default: file and line for backtraces, compiles faster) or none
# Prints the build folder on stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ZQ_BUILD_DIR:-build/release}
if [ "${ZQ_SANITIZE:-0}" = 1 ]; then san=ON; bench=OFF; else san=OFF; bench=ON; fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_WERROR=ON \
      -DZQ_SANITIZE=$san -DZQ_BUILD_TESTS=ON -DZQ_BUILD_BENCH=$bench -DZQ_BUILD_FUZZ=OFF \
      -DZQ_DEBUG_INFO="${ZQ_DEBUG_INFO:-lines}" >/dev/null
echo "$dir"
