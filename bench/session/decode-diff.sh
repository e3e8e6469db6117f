#!/usr/bin/env bash
# Shows that this tree's decoder turns every input into the same state as another commit's: both
# builds replay the inputs and print a digest of the whole decoded state after every message
# (zq_state_digest), and the two lists must be the same.
#   decode-diff.sh BASE-REV [FILE-OR-FOLDER...]
# Inputs: the decode fuzz target's seeds plus every file under the folders named (a libFuzzer
# corpus, say), in its layout. The base commit is checked out in a scratch folder and built with
# this tree's digest tool, so a base whose engine reads differently may need the tool adapted.
#   ZQ_BUILD_DIR   this tree's build folder (default build/release), configured
set -euo pipefail
if [ $# -lt 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0"
  [ $# -ge 1 ] && exit 0 || exit 2
fi
base=$1; shift
# Paths named by the caller are taken from the caller's folder.
extra=()
for a in "$@"; do extra+=("$(realpath -- "$a")"); done
cd "$(dirname "$0")/../.."
root=$PWD
git rev-parse --verify -q "$base^{commit}" > /dev/null || { echo "decode-diff: no commit '$base'" >&2; exit 1; }
dir=${ZQ_BUILD_DIR:-build/release}
list=$(mktemp /tmp/decode-diff-inputs.XXXXXX)
scratch=$(mktemp -d /tmp/decode-diff-XXXXXX)
cleanup() {
  git -C "$root" worktree remove --force "$scratch/tree" > /dev/null 2>&1 || true
  rm -rf -- "$scratch" "$list"
}
trap cleanup EXIT
find fuzz/session/seeds "${extra[@]}" -type f -print0 | sort -z > "$list"
inputs=$(tr -cd '\0' < "$list" | wc -c)
[ "$inputs" -gt 0 ] || { echo "decode-diff: no inputs" >&2; exit 1; }

echo "decode-diff: building the digest tool here and at $base"
cmake --build "$dir" --target zq_state_digest > "$scratch/here.log" 2>&1 || { cat "$scratch/here.log"; exit 1; }
git worktree add -q --detach "$scratch/tree" "$base"
cp bench/session/StateDigest.cpp bench/session/CMakeLists.txt "$scratch/tree/bench/session/"
mkdir -p "$scratch/tree/tests/support" && cp tests/support/EngineRig.h "$scratch/tree/tests/support/"
(cd "$scratch/tree" && ZQ_BUILD_DIR=build/release ./scripts/configure.sh > /dev/null &&
  cmake --build build/release --target zq_state_digest) > "$scratch/base.log" 2>&1 || { tail -40 "$scratch/base.log"; exit 1; }

xargs -0 "$dir/bench/session/zq_state_digest" < "$list" > "$scratch/here.txt"
xargs -0 "$scratch/tree/build/release/bench/session/zq_state_digest" < "$list" > "$scratch/base.txt"
messages=$(wc -l < "$scratch/here.txt")
if ! cmp -s "$scratch/here.txt" "$scratch/base.txt"; then
  first=$(diff "$scratch/base.txt" "$scratch/here.txt" | grep -m1 "^[<>]" | cut -c3- || true)
  echo "decode-diff: the states differ, first after: $first (file, message, digest)" >&2
  echo "decode-diff: see it with: $dir/bench/session/zq_state_digest --dump FILE" >&2
  exit 1
fi
echo "decode-diff: the same state after every one of $messages messages of $inputs inputs"
