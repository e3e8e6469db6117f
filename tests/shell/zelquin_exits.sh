#!/bin/sh
# zelquin's early exits: one line on stderr naming the program and the cause, and the exit code.
# usage: zelquin_exits.sh ZELQUIN DATA_DIR
zelquin=$1
data=$2
failed=0
check() {  # expected-code expected-text args...
    code=$1 text=$2
    shift 2
    err=$("$zelquin" --headless --seconds 0.1 --data-dir "$data" "$@" 2>&1 >/dev/null)
    got=$?
    lines=$(printf '%s\n' "$err" | grep -c .)
    case "$err" in
        "zelquin: "*"$text"*) ok=1 ;;
        *) ok=0 ;;
    esac
    if [ "$got" -ne "$code" ] || [ "$lines" -ne 1 ] || [ "$ok" -ne 1 ]; then
        echo "FAIL: zelquin $* -> exit $got, $lines line(s): $err (wanted exit $code, one line with '$text')"
        failed=1
    fi
}
check 2 "--size must be WxH" --size 5x5
check 2 "--autopilot must be food, circle or heading" --autopilot nowhere
check 2 "cannot read --ca-file /nonexistent/ca.pem" --ca-file /nonexistent/ca.pem
check 2 "--seconds" --seconds soon
exit $failed
