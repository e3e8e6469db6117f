#!/usr/bin/env bash
# Sets up, builds and plays: a bot round on the embedded practice server, drawn in a window when
# the machine has a display, otherwise headless with screenshots. Extra arguments go to
# zelquin-bot (see `zelquin-bot --help`), e.g. ./scripts/run.sh --seconds 120 --mode TEAM2
#   ZQ_BUILD_DIR        build folder (default build/release, shared with test.sh)
#   ZQ_SCREENSHOT_DIR   where each headless run makes its own new folder (default out/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=$(./scripts/configure.sh)
cmake --build "$dir" -j "${ZQ_JOBS:-$(nproc)}" --target zelquin-bot zelquin zelquin-server zelquin-catalog

# What is played; the lines above only build it.
bot="$dir/src/app/bot/zelquin-bot"
given() { for a in "${@:2}"; do [ "$a" = "$1" ] || [ "${a%%=*}" = "$1" ] && return 0; done; return 1; }
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  given --seconds "$@" || set -- --seconds 120 "$@"
  exec "$bot" --window "$@"
fi
parent=${ZQ_SCREENSHOT_DIR:-out/screenshots}
mkdir -p "$parent"
shots=$(mktemp -d "$parent/run-$(date +%Y%m%d-%H%M%S)-XXXX")
given --seconds "$@" || set -- --seconds 45 "$@"
echo "run: no display; playing a headless round, screenshots in $shots"
exec "$bot" --screenshot-dir "$shots" --screenshot-every 5 "$@"
