#!/bin/sh
# Ctrl-C and SIGTERM stop at once: `--sign-in` cancels its browser attempt and exits 130 / 143;
# a headless round stopped by a signal is reported as stopped by it (not cut off by --seconds).
# Usage: stop_by_signal.sh ZELQUIN WORK-DIR
set -u
zelquin=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
unset DISPLAY WAYLAND_DISPLAY
export BROWSER=true  # xdg-open "opens" nothing
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits (at most $3 s) until file $1 contains $2.
wait_for() {
    i=0
    while ! grep -q "$2" "$1" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" -gt $(($3 * 10)) ] && return 1
        sleep 0.1
    done
}

for sig in INT TERM; do
    want=$([ "$sig" = INT ] && echo 130 || echo 143)
    "$zelquin" --sign-in google --data-dir "$work/sign-in-$sig" --log-level warn >"$work/sign-in-$sig.out" 2>&1 &
    pid=$!
    wait_for "$work/sign-in-$sig.out" "visit:" 30 || fail "--sign-in never showed the address"
    start=$(date +%s)
    kill -"$sig" "$pid"
    wait "$pid"
    code=$?
    [ "$code" -eq "$want" ] || fail "--sign-in exit $code after SIG$sig, wanted $want"
    [ $(($(date +%s) - start)) -le 3 ] || fail "--sign-in took more than 3 s to stop after SIG$sig"
    grep -q "cancelled by SIG$sig" "$work/sign-in-$sig.out" || fail "--sign-in did not say it was cancelled"
done

"$zelquin" --headless --autoplay 1 --data-dir "$work/round" --language en --log-level warn >"$work/round.out" 2>&1 &
pid=$!
# Into the round (a fresh start reaches it in two or three seconds).
sleep 6
kill -INT "$pid"
wait "$pid"
code=$?
[ "$code" -eq 130 ] || fail "the game exit $code after SIGINT, wanted 130"
if grep -q "round 1:" "$work/round.out"; then
    grep -q "cut off by --seconds" "$work/round.out" && fail "a round stopped by SIGINT was reported as cut off by --seconds"
    grep -Eq "round 1: .*(stopped by SIGINT while playing|game over|lost)" "$work/round.out" ||
        fail "the round line does not say what stopped it: $(grep 'round 1:' "$work/round.out")"
fi
[ "$failures" -eq 0 ] && echo "stop by signal: all checks passed"
exit "$failures"
