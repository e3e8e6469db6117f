#!/bin/sh
# One command-line shape for every program: --version prints "<name> <version> (revision <code>)",
# --help prints and exits 0, a bad flag is one line "<name>: ... (see --help)" with exit 2.
set -u
name="$1" bin="$2" expected="$3"
out=$("$bin" --version) || { echo "--version failed"; exit 1; }
[ "$out" = "$expected" ] || { echo "--version printed '$out', expected '$expected'"; exit 1; }
COLUMNS=60 "$bin" --help > /dev/null || { echo "--help failed"; exit 1; }
width=$(COLUMNS=60 "$bin" --help | awk '{ if (length($0) > max) max = length($0) } END { print max + 0 }')
# A single word (a long default path) may overrun; nothing else does.
[ "$width" -le 80 ] || { echo "--help is $width columns wide at COLUMNS=60"; exit 1; }
err=$("$bin" --no-such-flag 2>&1 >/dev/null)
rc=$?
[ "$rc" -eq 2 ] || { echo "a bad flag exited $rc"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || { echo "a bad flag printed more than one line: $err"; exit 1; }
case "$err" in
  "$name: "*" (see --help)") ;;
  *) echo "bad usage line: $err"; exit 1 ;;
esac
echo "ok: $out"
