#!/usr/bin/env bash
# Live load on one zelquin-server: several zelquin-bot processes, each playing many players
# that the gateway places into arenas, then the server's own figures over a measured window:
# ticks, late ticks and the most any tick was behind, CPU per player-tick and bytes sent per
# player a second. Not a test: the figures depend on the machine and what else runs on it, so
# the load average is printed beside them.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: bench/server/live.sh [OPTIONS]
  --players N       players in all (default 5000)
  --per-process N   players per zelquin-bot process (default 500)
  --per-arena N     players per arena before the gateway opens another (default 300)
  --tick-threads N  the server's --tick-threads (default 0: its own default)
  --warmup S        seconds for every bot to join before measuring (default 20)
  --seconds S       seconds measured (default 60)
  --nice N          niceness of the bot processes, so they do not starve the server (default 10)
  --server-nice N   niceness of the server (default 0; below 0 needs root: on a shared machine
                    it measures the server rather than its neighbours)
  --policy P        the bots' steering: food (default), circle or heading (zelquin-bot --policy)
  --no-rejoin       a bot player whose worm dies stays out (default: it joins again at once, so
                    the number of players holds through the measured window)
  --build DIR       build folder with server/zelquin-server and src/app/bot/zelquin-bot
                    (default build/release)
  --keep            keep the folder with the logs (printed at the end)
EOF
}

players=5000 perProcess=500 perArena=300 threads=0 warmup=20 seconds=60 niceness=10 serverNice=0 policy=food build=build/release keep=0 rejoin=--rejoin
while [ $# -gt 0 ]; do
    case "$1" in
        --players) players=$2; shift 2 ;;
        --per-process) perProcess=$2; shift 2 ;;
        --per-arena) perArena=$2; shift 2 ;;
        --tick-threads) threads=$2; shift 2 ;;
        --warmup) warmup=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --nice) niceness=$2; shift 2 ;;
        --server-nice) serverNice=$2; shift 2 ;;
        --policy) policy=$2; shift 2 ;;
        --no-rejoin) rejoin=; shift ;;
        --build) build=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) echo "live.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
for n in "$players" "$perProcess" "$perArena" "$threads" "$warmup" "$seconds" "$niceness"; do
    case "$n" in ''|*[!0-9]*) echo "live.sh: '$n' is not a whole number" >&2; exit 2 ;; esac
done
case "$serverNice" in ''|-|*[!0-9-]*|?*-*) echo "live.sh: '$serverNice' is not a whole number" >&2; exit 2 ;; esac
[ "$players" -gt 0 ] && [ "$perProcess" -gt 0 ] && [ "$seconds" -gt 0 ] || { echo "live.sh: players, per-process and seconds must be above 0" >&2; exit 2; }
cd "$(dirname "$0")/../.."
server=$build/server/zelquin-server bot=$build/src/app/bot/zelquin-bot
for f in "$server" "$bot"; do [ -x "$f" ] || { echo "live.sh: $f not built" >&2; exit 1; }; done
command -v curl >/dev/null || { echo "live.sh: needs curl" >&2; exit 1; }

dir=$(mktemp -d /tmp/zq-live.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$keep" = 1 ]; then echo "logs: $dir"; else rm -rf "$dir"; fi
}
trap cleanup EXIT

# Each bot needs a descriptor; so does each player on the server.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

nice -n "$serverNice" "$server" --gateway-rate 0 --players-per-arena "$perArena" --tick-threads "$threads" --metrics-port 0 \
    --tick-stats-interval 10 --log-level info >"$dir/server.out" 2>"$dir/server.log" &
spid=$!
pids+=("$spid")
for _ in $(seq 100); do grep -q '^metrics:' "$dir/server.out" 2>/dev/null && break; sleep 0.1; done
gateway=$(awk '/^gateway:/{print $2}' "$dir/server.out")
metrics=$(awk '/^metrics:/{print $2}' "$dir/server.out")
[ -n "$metrics" ] || { echo "live.sh: the server did not start:" >&2; cat "$dir/server.log" >&2; exit 1; }

# A sum over the samples of one family ("zelquin_players{...} 12" lines).
sum() { awk -v f="$1" '$1 == f || index($1, f "{") == 1 { s += $NF } END { printf "%.0f", s }' "$2"; }
cpu() { awk '{ print $14 + $15 }' "/proc/$spid/stat"; }  # user + system clock ticks
hz=$(getconf CLK_TCK)
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "server $server (nice $serverNice), gateway $gateway; $(grep -o '[0-9]* threads' "$dir/server.log" | head -1)"
echo "load average at start: $(load)"
procs=$(((players + perProcess - 1) / perProcess))
left=$players
for i in $(seq "$procs"); do
    n=$((left < perProcess ? left : perProcess))
    left=$((left - n))
    nice -n "$niceness" "$bot" --gateway "$gateway" --count "$n" --seconds $((warmup + seconds + 15)) --policy "$policy" $rejoin \
        >"$dir/bot$i.log" 2>&1 &
    pids+=("$!")
done
echo "$procs zelquin-bot processes (nice $niceness, --policy $policy${rejoin:+, rejoining}) for $players players"

for s in $(seq "$warmup"); do
    sleep 1
    if [ $((s % 5)) = 0 ] || [ "$s" = "$warmup" ]; then
        curl -sf "$metrics" >"$dir/m.txt" || true
        echo "joining: ${s}/${warmup} s, $(sum zelquin_players "$dir/m.txt") players"
    fi
done
curl -sf "$metrics" >"$dir/m0.txt"
c0=$(cpu) t0=$(date +%s.%N)
w0=$(date +%H:%M:%S.%N)
for s in $(seq "$seconds"); do
    sleep 1
    if [ $((s % 10)) = 0 ]; then
        curl -sf "$metrics" >"$dir/m.txt" || true
        echo "measuring: ${s}/${seconds} s, $(sum zelquin_players "$dir/m.txt") players, $(sum zelquin_late_ticks_total "$dir/m.txt") late ticks so far"
    fi
done
curl -sf "$metrics" >"$dir/m1.txt"
c1=$(cpu) t1=$(date +%s.%N)
w1=$(date +%H:%M:%S.%N)
loadEnd=$(load)

p0=$(sum zelquin_players "$dir/m0.txt") p1=$(sum zelquin_players "$dir/m1.txt")
ticks=$(($(sum zelquin_ticks_total "$dir/m1.txt") - $(sum zelquin_ticks_total "$dir/m0.txt")))
late=$(($(sum zelquin_late_ticks_total "$dir/m1.txt") - $(sum zelquin_late_ticks_total "$dir/m0.txt")))
bytes=$(($(sum zelquin_bytes_sent_total "$dir/m1.txt") - $(sum zelquin_bytes_sent_total "$dir/m0.txt")))
arenas=$(grep -c '^zelquin_players{' "$dir/m1.txt")
interval=0.1
# The tick statistics lines (each of the 10 s before it) that lie wholly inside the window.
grep 'Tick statistics' "$dir/server.log" | awk -v w0="$w0" -v w1="$w1" '
    function sec(t, p) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    { t = sec($1); if (t >= sec(w0) + 10 && t <= sec(w1) + 0.5) print }' >"$dir/stats.txt" || true
maxBehind=$(sed -n 's/.*at most \([0-9.]*\) ms behind.*/\1/p' "$dir/stats.txt" | sort -g | tail -1)
maxTick=$(sed -n 's/.* ms mean, \([0-9.]*\) ms max.*/\1/p' "$dir/stats.txt" | sort -g | tail -1)
failed=$(cat "$dir"/bot*.log | sed -n 's/.* \([0-9]*\) failed.*/\1/p' | awk '{ s += $1 } END { print s + 0 }')
rejected=$(sum zelquin_game_connections_rejected_total "$dir/m1.txt")

awk -v p0="$p0" -v p1="$p1" -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v ticks="$ticks" \
    -v late="$late" -v bytes="$bytes" -v arenas="$arenas" -v iv="$interval" -v mb="${maxBehind:-?}" \
    -v mt="${maxTick:-?}" 'BEGIN {
    dt = t1 - t0; players = (p0 + p1) / 2; playerTicks = players * dt / iv
    printf "window %.1f s: players %d at start, %d at end, %d arenas\n", dt, p0, p1, arenas
    printf "arena ticks %d, late %d; in the statistics lines inside the window: at most %s ms behind, longest arena tick %s ms\n", ticks, late, mb, mt
    printf "server CPU %.1f s (%.2f cores), %.2f us per player-tick\n", (c1 - c0) / hz, (c1 - c0) / hz / dt, (c1 - c0) / hz * 1e6 / playerTicks
    printf "bytes sent %.1f MB, %.0f bytes per player a second\n", bytes / 1e6, bytes / players / dt
}'
echo "game connections closed for bad input or a full queue: $rejected; bot players that failed: $failed"
echo "load average at end: $loadEnd"
