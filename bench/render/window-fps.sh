#!/usr/bin/env bash
# Frames per second of 30 s autoplayed window rounds drawn by Mesa's software rasteriser
# (llvmpipe) under Xvfb, with the rasteriser's CPU per frame (--frame-stats), for one program
# or two alternated (A B A B ...) so that both see the same machine. Each round plays against
# a fresh practice server with the same seed, so both programs meet the same bots. Not a test:
# the figures follow the machine's load, printed beside each run.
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
A program run from another folder needs its catalog and sounds beside it (symlinks to a build's
generated/catalog and generated/sounds do).
EOF
}
size=1280x720 threads=1 cores=0,1 pairs=3 seconds=30 server=build/release/server/zelquin-server seed=7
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
        -h|--help) usage; exit 0 ;;
        -*) echo "window-fps.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) progs+=("$(realpath "$1")"); shift ;;
    esac
done
[ ${#progs[@]} -ge 1 ] && [ ${#progs[@]} -le 2 ] || { usage >&2; exit 2; }
for p in "$server" "${progs[@]}"; do [ -x "$p" ] || { echo "window-fps.sh: $p is not a program" >&2; exit 1; }; done
command -v xvfb-run > /dev/null || { echo "window-fps.sh: needs xvfb-run (package xvfb)" >&2; exit 1; }
server=$(realpath "$server")
work=$(mktemp -d /tmp/zq-window-fps-XXXXXX)
trap 'rm -rf "$work"' EXIT

for i in $(seq "$pairs"); do
    for n in "${!progs[@]}"; do
        prog=${progs[$n]} tag=$([ "$n" = 0 ] && echo A || echo B) d="$work/$i$tag"
        mkdir -p "$d"
        "$server" --seed "$seed" --bind 127.0.0.1 --gateway-port 0 --resource-port 0 --game-port 0 --metrics-port -1 \
            --data-dir "$d/server" --log-level warn > "$d/server.txt" 2>&1 &
        spid=$!
        for _ in $(seq 100); do grep -q '^resources:' "$d/server.txt" && break; sleep 0.1; done
        gateway=$(awk '/^gateway:/ { print $2 }' "$d/server.txt")
        resources=$(awk '/^resources:/ { print $2 }' "$d/server.txt")
        load=$(cut -d' ' -f1 /proc/loadavg)
        (cd "$(dirname "$prog")" && LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=$threads taskset -c "$cores" \
            xvfb-run -a -s "-screen 0 1920x1080x24" "$prog" --data-dir "$d/client" --gateway-url "$gateway" \
            --resources-url "$resources" --autoplay --seconds "$seconds" --size "$size" --frame-stats on \
            --log-level warn > "$d/client.txt" 2>&1) || true
        kill "$spid" 2> /dev/null || true
        wait "$spid" 2> /dev/null || true
        fps=$(grep -o '[0-9.]* fps' "$d/client.txt" | head -1)
        raster=$(grep -o 'llvmpipe-[0-9]* [0-9.]*' "$d/client.txt" | awk '{ print $2 }' | paste -sd/ -)
        uss=$(grep -o 'USS) up to [0-9.]* MB' "$d/client.txt" | awk '{ print $4 }')
        echo "$tag round $i, $size, $threads rasteriser thread(s), load $load: ${fps:-no fps}, rasteriser ${raster:-?} ms/frame, USS ${uss:-?} MB"
    done
done
