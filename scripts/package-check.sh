#!/usr/bin/env bash
# Builds the Debian package from the release build and tries it as a player would get it:
# installs it with apt (which resolves its dependencies), plays one headless round with the
# installed game from another folder and a fresh HOME, checks --version and the man page, then
# removes the package and checks that nothing it installed is left. Needs root (CI runs as root).
#   ZQ_BUILD_DIR   build folder (default build/release), already built
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ZQ_BUILD_DIR:-build/release}
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: needs root to install the package; skipped" >&2
  exit 0
fi
start=$(date +%s)
out="$PWD/$dir/package"
rm -rf "$out"
cpack --config "$dir/CPackConfig.cmake" -B "$out" > "$out.log" 2>&1 || { cat "$out.log"; exit 1; }
deb=$(ls "$out"/zelquin_*.deb)
echo "package-check: built $(basename "$deb") ($(du -h "$deb" | cut -f1)) in $(( $(date +%s) - start )) s"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
export DEBIAN_FRONTEND=noninteractive
# Set before installing and cleared after removing: a check stopped in between (killed, machine
# shut down) leaves it, so the next check knows the installed package is its own leftover.
marker=/var/lib/zelquin-package-check.installed
if dpkg-query -W -f='${Status}' zelquin 2>/dev/null | grep -q 'install ok installed'; then
  if [ ! -e "$marker" ]; then
    echo "package-check: zelquin is already installed here; not touching it" >&2
    exit 1
  fi
  echo "package-check: removing the zelquin an interrupted check left installed ($(cat "$marker"))"
  apt-get remove --purge -y -qq zelquin > "$out/leftover.log" 2>&1 || { cat "$out/leftover.log"; exit 1; }
fi
echo "$(basename "$deb") installed by scripts/package-check.sh on $(date -u +%FT%TZ)" > "$marker"
apt-get install -y -qq "$deb" > "$out/apt.log" 2>&1 || { cat "$out/apt.log"; rm -f "$marker"; exit 1; }
cleanup() { apt-get remove --purge -y -qq zelquin > /dev/null 2>&1 && rm -f "$marker" || true; }
trap cleanup EXIT
game=$(command -v zelquin)
echo "package-check: installed $game"
scratch=$(mktemp -d /tmp/zq-package-XXXXXX)
version=$(cd "$scratch" && "$game" --version)
expected=$("$dir/src/app/zelquin/zelquin" --version)
[ "$version" = "$expected" ] || { echo "package-check: installed --version says '$version', the build '$expected'"; exit 1; }
man -w zelquin > /dev/null || { echo "package-check: man -w zelquin finds no page"; exit 1; }
# A player's first start: a fresh home, no display, from a folder that is not the tree.
(cd "$scratch" && env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games HOME="$scratch/home" LANG=C.UTF-8 \
  "$game" --headless --autoplay=1 --round-limit 150 --log-level warn) > "$out/round.txt" 2>&1 || { cat "$out/round.txt"; exit 1; }
# A worm that keeps winning would play on: past the limit the autopilot leaves the round.
grep -Eq "^round 1: .*(game over|left by the player)" "$out/round.txt" || { cat "$out/round.txt"; exit 1; }
grep "^round 1" "$out/round.txt"
[ -d "$scratch/home/.local/share/zelquin" ] && [ -d "$scratch/home/.cache/zelquin" ] && [ -d "$scratch/home/.local/state/zelquin" ] \
  || { echo "package-check: the XDG folders were not made"; exit 1; }
rm -rf "$scratch"
trap - EXIT
apt-get remove --purge -y -qq zelquin > "$out/remove.log" 2>&1 || { cat "$out/remove.log"; exit 1; }
rm -f "$marker"
left=0
for f in $files; do
  if [ -e "$f" ]; then echo "package-check: left behind: $f"; left=1; fi
done
[ "$left" -eq 0 ] || exit 1
echo "package-check: installed, played, removed cleanly in $(( $(date +%s) - start )) s"
