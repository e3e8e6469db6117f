#!/usr/bin/env bash
# Sets up, builds and plays Zelquin on the embedded practice server: in a window when the
# machine has a display, otherwise one headless autoplay round that prints its summary and saves
# a screenshot of every screen it passes. Extra arguments go to zelquin as they are (see
# `./scripts/run.sh --help`), e.g. ./scripts/run.sh --autoplay=3, --autoplay 2 or --language de;
# --help and --version print and stop.
#   ZQ_BUILD_DIR        build folder (default build/release, shared with test.sh)
#   ZQ_SCREENSHOT_DIR   where each headless run makes its own new folder (default out/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=$(./scripts/configure.sh)
cmake --build "$dir" -j "${ZQ_JOBS:-$(nproc)}" --target zelquin zelquin-bot zelquin-server zelquin-catalog

# What is played; the lines above only build it.
game="$dir/src/app/zelquin/zelquin"
# Asking the program something (--help, --version, --reset, --sign-in) is answered and ends there.
for arg in "$@"; do
  case "$arg" in
    -h|--help|--version|--reset|--reset=*|--sign-in|--sign-in=*) exec "$game" "$@" ;;
  esac
done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$game" "$@"
fi
# Headless: one autoplay round unless the arguments say what to play; theirs win over ours.
extra=()
has() { local name=$1; shift; for a in "$@"; do case "$a" in "$name"|"$name"=*) return 0 ;; esac; done; return 1; }
if ! has --autoplay "$@" && ! has --script "$@" && ! has --seconds "$@"; then extra+=(--autoplay=1); fi
# A worm that keeps winning never dies: an autoplayed round is left after 3.5 minutes as a
# player would leave it.
has --round-limit "$@" || extra+=(--round-limit 210)
has --log-level "$@" || extra+=(--log-level warn)
if ! has --screenshot-dir "$@"; then
  parent=${ZQ_SCREENSHOT_DIR:-out/screenshots}
  mkdir -p "$parent"
  shots=$(mktemp -d "$parent/run-$(date +%Y%m%d-%H%M%S)-XXXX")
  extra+=(--screenshot-dir "$shots")
  has --events "$@" || extra+=(--events "$shots/events.jsonl")
  where=", screenshots in $shots"
fi
if [[ " ${extra[*]} " == *" --autoplay=1 "* ]]; then
  echo "run: no display; playing one headless round (a round lasts up to 3.5 minutes; progress every 10 s)${where:-}"
else
  echo "run: no display; running headless with your arguments${where:-}"
fi
has --headless "$@" || extra=(--headless "${extra[@]}")
exec "$game" "${extra[@]}" "$@"
