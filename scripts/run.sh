#!/usr/bin/env bash
# Sets up, builds and plays Zelquin on the embedded practice server: in a window when the
# machine has a display, otherwise one headless autoplay round that prints its summary and saves
# a screenshot of every screen it passes. Extra arguments go to zelquin (see `zelquin --help`),
# e.g. ./scripts/run.sh --autoplay=3, or ./scripts/run.sh --language de
#   ZQ_BUILD_DIR        build folder (default build/release, shared with test.sh)
#   ZQ_SCREENSHOT_DIR   where each headless run makes its own new folder (default out/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=$(./scripts/configure.sh)
cmake --build "$dir" -j "${ZQ_JOBS:-$(nproc)}" --target zelquin zelquin-bot zelquin-server zelquin-catalog

# What is played; the lines above only build it.
game="$dir/src/app/zelquin/zelquin"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$game" "$@"
fi
parent=${ZQ_SCREENSHOT_DIR:-out/screenshots}
mkdir -p "$parent"
shots=$(mktemp -d "$parent/run-$(date +%Y%m%d-%H%M%S)-XXXX")
echo "run: no display; playing one headless round, screenshots in $shots"
exec "$game" --headless --autoplay=1 --log-level warn --screenshot-dir "$shots" --events "$shots/events.jsonl" "$@"
