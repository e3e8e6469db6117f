#!/usr/bin/env bash
# Sets up, builds and plays: a bot round on the embedded practice server, drawn in a window when
# the machine has a display, otherwise headless with screenshots. Extra arguments go to
# zelquin-bot (see `zelquin-bot --help`), e.g. ./scripts/run.sh --seconds 120 --mode TEAM2
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=${ZQ_BUILD_DIR:-build/release}
cmake -S . -B "$dir" -G Ninja -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zelquin-bot zelquin zelquin-server zelquin-catalog
bot="$dir/src/app/bot/zelquin-bot"
given() { for a in "${@:2}"; do [ "$a" = "$1" ] || [ "${a%%=*}" = "$1" ] && return 0; done; return 1; }
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  given --seconds "$@" || set -- --seconds 120 "$@"
  exec "$bot" --window "$@"
fi
shots=${ZQ_SCREENSHOT_DIR:-out/screenshots}
rm -rf "$shots"
mkdir -p "$shots"
given --seconds "$@" || set -- --seconds 45 "$@"
echo "run: no display; playing a headless round, screenshots in $shots"
exec "$bot" --screenshot-dir "$shots" --screenshot-every 5 "$@"
