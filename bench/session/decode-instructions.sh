#!/usr/bin/env bash
# Instructions per decoded frame of the decode benchmarks, counted by callgrind: a figure that,
# unlike time, does not move with the machine's load. Counts only the timed loop (DecodeOnce).
#   decode-instructions.sh [bench binary] [benchmark filter]
# Defaults: build/release/bench/session/zq_session_bench, DecodeHeavy.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0"
  exit 0
fi
# A binary named by the caller is taken from the caller's folder.
if [ -n "${1:-}" ]; then bin=$(realpath -- "$1"); fi
cd "$(dirname "$0")/../.."
bin=${bin:-build/release/bench/session/zq_session_bench}
filter=${2:-DecodeHeavy}
command -v valgrind >/dev/null || { echo "decode-instructions: valgrind is not installed" >&2; exit 1; }
[ -x "$bin" ] || { echo "decode-instructions: no benchmark binary at $bin (build zq_session_bench first)" >&2; exit 1; }
out=$(mktemp /tmp/decode-instructions.XXXXXX)
trap 'rm -f -- "$out"' EXIT
for b in $("$bin" --benchmark_list_tests=true --benchmark_filter="$filter"); do
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*DecodeOnce*' --callgrind-out-file="$out" \
    "$bin" --benchmark_filter="^$b\$" --benchmark_min_time=0.2 >/dev/null 2>&1
  # Sum the calls into DecodeOnce and their inclusive cost (the line after each calls= line).
  awk -v name="$b" '
    /^c?fn=\([0-9]+\)/ {
      id = $0; sub(/^c?fn=/, "", id); sub(/\).*/, ")", id)
      rest = $0; sub(/^c?fn=\([0-9]+\) ?/, "", rest)
      if (rest != "") names[id] = rest
      if ($0 ~ /^cfn=/) callee = names[id]
      next
    }
    /^calls=/ { split($0, a, /[= ]/); pending = a[2]; next }
    pending != "" { if (callee ~ /DecodeOnce/) { calls += pending; ir += $2 } pending = "" }
    END {
      if (calls == 0) { print name ": no calls counted" > "/dev/stderr"; exit 1 }
      printf "%s: %.0f instructions per frame (%d frames)\n", name, ir / calls, calls
    }' "$out"
done
