#!/bin/sh
# A copy of zelquin laid out as installed (bin/ and share/zelquin/catalog) far from the build
# tree still draws its built-in pictures and starts its practice server.
# usage: zelquin_moved.sh ZELQUIN CATALOG WORK_DIR
set -u
work=$3
rm -rf "$work" && mkdir -p "$work/bin" "$work/share/zelquin" || exit 1
cp "$1" "$work/bin/zelquin" && cp -r "$2" "$work/share/zelquin/catalog" || exit 1
out=$("$work/bin/zelquin" --headless --seconds 1 --data-dir "$work/data" --log-level info 2>&1)
code=$?
status=0
if [ $code -ne 0 ]; then echo "FAIL: exit $code"; status=1; fi
for bad in "Unable to load built-in picture" "practice server did not start" "No catalogue at"; do
    if printf '%s\n' "$out" | grep -q "$bad"; then echo "FAIL: '$bad' in the output"; status=1; fi
done
if ! printf '%s\n' "$out" | grep -q "embedded practice server: gateway"; then echo "FAIL: no practice server"; status=1; fi
[ $status -eq 0 ] || printf '%s\n' "$out" | tail -20
rm -rf "$work"
exit $status
