#!/usr/bin/env bash
# Autoplay rounds with and without network jitter, and how smoothly the own head was drawn in
# each (bench/jitter/head_motion.py). Each round gets its own practice server
# (zq_jitter_server): "direct" rounds connect to the game port, "jitter" rounds through the
# proxy that holds back every server message by DELAY ± SPREAD ms.
#
#   bench/jitter/run.sh [--build DIR] [--seeds "1 2 3"] [--seconds 30] [--delay 150] [--spread 50]
#                       [--bots 12] [--arena-radius 120] [--window] [--out DIR]
#
# --window plays in a window under xvfb-run (software GL, the real frame clock) instead of
# headless (the virtual frame clock, kept to real time at 60 frames a second). The traces and
# logs stay in --out (default /tmp/zq-jitter-XXXX).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZQ_BUILD_DIR:-$root/build/release}
seeds="1 2 3" seconds=30 delay=150 spread=50 bots=12 radius=120 window=0 out=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --seeds) seeds=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --delay) delay=$2; shift ;;
    --spread) spread=$2; shift ;;
    --bots) bots=$2; shift ;;
    --arena-radius) radius=$2; shift ;;
    --window) window=1 ;;
    --out) out=$2; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
server=$build/bench/jitter/zq_jitter_server
client=$build/src/app/zelquin/zelquin
for p in "$server" "$client"; do
  [ -x "$p" ] || { echo "run.sh: $p is not built (cmake --build $build --target zq_jitter_server zelquin)" >&2; exit 1; }
done
if [ "$window" = 1 ] && ! command -v xvfb-run > /dev/null; then
  echo "run.sh: --window needs xvfb-run (package xvfb)" >&2
  exit 1
fi
[ -n "$out" ] || out=$(mktemp -d /tmp/zq-jitter-XXXX)
mkdir -p "$out"

pid=
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null || true' EXIT
round() {  # round NAME SEED DELAY
  local name=$1 seed=$2 d=$3 dir=$out/$1
  rm -rf "$dir" && mkdir -p "$dir"
  "$server" --seed "$seed" --bots "$bots" --arena-radius "$radius" --delay "$d" --spread "$([ "$d" = 0 ] && echo 0 || echo "$spread")" \
    > "$dir/server.txt" 2> "$dir/server.log" &
  pid=$!
  local i=0
  until grep -q '^game:' "$dir/server.txt" 2> /dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "run.sh: the server did not start"; cat "$dir/server.log"; exit 1; }
    sleep 0.1
  done
  local gateway resources
  gateway=$(awk '/^gateway:/ {print $2}' "$dir/server.txt")
  resources=$(awk '/^resources:/ {print $2}' "$dir/server.txt")
  local run=("$client" --autoplay 1 --seconds "$seconds" --gateway-url "$gateway" --resources-url "$resources"
    --data-dir "$dir/client" --config "$root/tests/shell/empty.toml" --language en --log-level warn
    --head-trace "$dir/head.csv" --frame-stats on)
  echo "  $name: seed $seed, $([ "$d" = 0 ] && echo "no proxy" || echo "$d ± $spread ms")" >&2
  # A round cut off by --seconds ends the autopilot "unfinished": the trace is what counts.
  if [ "$window" = 1 ]; then
    LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" "${run[@]}" > "$dir/client.txt" 2>&1 || true
  else
    "${run[@]}" --headless > "$dir/client.txt" 2>&1 || true
  fi
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  pid=
  grep -h 'round 1:\|frame stats:' "$dir/client.txt" | sed 's/^/    /' >&2 || true
  grep -h '^proxy held' "$dir/server.txt" | sed 's/^/    /' >&2 || true
  [ -s "$dir/head.csv" ] || { echo "run.sh: no head trace from $name"; cat "$dir/client.txt"; exit 1; }
}

direct=() jittered=()
for seed in $seeds; do
  round "direct-$seed" "$seed" 0
  direct+=("$out/direct-$seed/head.csv")
  round "jitter-$seed" "$seed" "$delay"
  jittered+=("$out/jitter-$seed/head.csv")
done
echo
echo "no jitter:"
python3 "$root/bench/jitter/head_motion.py" --label "all direct" "${direct[@]}"
echo
echo "jitter $delay ± $spread ms:"
python3 "$root/bench/jitter/head_motion.py" --label "all jitter" "${jittered[@]}"
echo
echo "traces and logs: $out"
