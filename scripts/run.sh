#!/usr/bin/env bash
# Sets up, builds and runs the main job: the client on the embedded practice server.
# Without a display it plays a headless round, prints what happened and saves screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=${ZQ_BUILD_DIR:-build/release}
cmake -S . -B "$dir" -G Ninja -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
if [ -x "$dir/src/app/zelquin" ]; then
  exec "$dir/src/app/zelquin" "$@"
fi
echo "run: the client binary is not built yet" >&2
exit 1
