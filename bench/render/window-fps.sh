#!/usr/bin/env bash
# Frames per second of 30 s autoplayed window rounds drawn by Mesa's software rasteriser
# (llvmpipe) under Xvfb, with the rasteriser's CPU per frame (--frame-stats), for one program
# or two alternated (A B A B ...) so that both see the same machine. Each round plays against
# a fresh practice server with the same seed, so both programs meet the same bots. Not a test:
# the figures follow the machine's load, printed beside each run.
# With --demo FILE each run replays that recorded round in the window instead (zelquin --replay
# FILE --frame-stats on): every run draws the same frames, so the figures differ only by the
# program and the machine, not by how the round went.
set -euo pipefail
usage() {
    cat <<'EOF'
Usage: bench/render/window-fps.sh [OPTIONS] ZELQUIN [ZELQUIN_B]
  --size WxH        window size (default 1280x720)
  --threads N       llvmpipe rasteriser threads, LP_NUM_THREADS (default 1)
  --cores LIST      taskset cores for the client and its Xvfb (default 0,1)
  --pairs N         rounds of each program (default 3)
  --seconds S       round length (default 30)
  --server PATH     zelquin-server (default build/release/server/zelquin-server)
  --seed N          the practice server's seed (default 7)
  --demo FILE       replay this recorded round instead of playing one (e.g. bench/render/busy-round.zqdemo);
                    --seconds stops it that far in (0: the whole round); the practice server runs only
                    once, to give the replays the catalogue's looks
A program run from another folder needs its catalog and sounds beside it (symlinks to a build's
generated/catalog and generated/sounds do).
EOF
}
size=1280x720 threads=1 cores=0,1 pairs=3 seconds=30 server=build/release/server/zelquin-server seed=7 demo=
progs=()
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size=$2; shift 2 ;;
        --threads) threads=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --pairs) pairs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --server) server=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --demo) demo=$(realpath "$2"); shift 2 ;;
        -h|--help) usage; exit 0 ;;
        -*) echo "window-fps.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) progs+=("$(realpath "$1")"); shift ;;
    esac
done
[ ${#progs[@]} -ge 1 ] && [ ${#progs[@]} -le 2 ] || { usage >&2; exit 2; }
for p in "$server" "${progs[@]}"; do [ -x "$p" ] || { echo "window-fps.sh: $p is not a program" >&2; exit 1; }; done
command -v xvfb-run > /dev/null || { echo "window-fps.sh: needs xvfb-run (package xvfb)" >&2; exit 1; }
[ -z "$demo" ] || [ -r "$demo" ] || { echo "window-fps.sh: cannot read the demo $demo" >&2; exit 1; }
server=$(realpath "$server")
work=$(mktemp -d /tmp/zq-window-fps-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Starts a practice server with its data in $1; sets spid, gateway and resources.
start_server() {
    "$server" --seed "$seed" --bind 127.0.0.1 --gateway-port 0 --resource-port 0 --game-port 0 --metrics-port -1 \
        --data-dir "$1/server" --log-level warn > "$1/server.txt" 2>&1 &
    spid=$!
    for _ in $(seq 100); do grep -q '^resources:' "$1/server.txt" && break; sleep 0.1; done
    gateway=$(awk '/^gateway:/ { print $2 }' "$1/server.txt")
    resources=$(awk '/^resources:/ { print $2 }' "$1/server.txt")
    [ -n "$resources" ] || { echo "window-fps.sh: the practice server did not start: $(cat "$1/server.txt")" >&2; exit 1; }
}
stop_server() {
    kill "$spid" 2> /dev/null || true
    wait "$spid" 2> /dev/null || true
}

if [ -n "$demo" ]; then
    # A few headless seconds load the catalogue into a cache that every replay reads (the
    # address names the cached files, so the replays give the same one).
    mkdir -p "$work/looks"
    start_server "$work/looks"
    (cd "$(dirname "${progs[0]}")" && "${progs[0]}" --headless --seconds 4 --data-dir "$work/looks/client" \
        --gateway-url "$gateway" --resources-url "$resources" --log-level warn > "$work/looks/client.txt" 2>&1) || true
    stop_server
    looks=$resources
    [ -s "$work/looks/client/assets_registry.json" ] ||
        echo "window-fps.sh: warning: no catalogue was cached, the replays show the built-in looks" >&2
fi

for i in $(seq "$pairs"); do
    for n in "${!progs[@]}"; do
        prog=${progs[$n]} tag=$([ "$n" = 0 ] && echo A || echo B) d="$work/$i$tag"
        mkdir -p "$d"
        load=$(cut -d' ' -f1 /proc/loadavg)
        if [ -n "$demo" ]; then
            (cd "$(dirname "$prog")" && LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=$threads taskset -c "$cores" \
                xvfb-run -a -s "-screen 0 1920x1080x24" "$prog" --replay "$demo" --data-dir "$work/looks/client" \
                --resources-url "$looks" --seconds "$seconds" --size "$size" --frame-stats on \
                --log-level warn > "$d/client.txt" 2>&1) || true
        else
            start_server "$d"
            (cd "$(dirname "$prog")" && LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=$threads taskset -c "$cores" \
                xvfb-run -a -s "-screen 0 1920x1080x24" "$prog" --data-dir "$d/client" --gateway-url "$gateway" \
                --resources-url "$resources" --autoplay --seconds "$seconds" --size "$size" --frame-stats on \
                --log-level warn > "$d/client.txt" 2>&1) || true
            stop_server
        fi
        fps=$(grep -o '[0-9.]* fps' "$d/client.txt" | head -1)
        raster=$(grep -o 'llvmpipe-[0-9]* [0-9.]*' "$d/client.txt" | awk '{ print $2 }' | paste -sd/ -)
        uss=$(grep -o 'USS) up to [0-9.]* MB' "$d/client.txt" | awk '{ print $4 }')
        echo "$tag $([ -n "$demo" ] && echo replay || echo round) $i, $size, $threads rasteriser thread(s), load $load: ${fps:-no fps}, rasteriser ${raster:-?} ms/frame, USS ${uss:-?} MB"
    done
done
