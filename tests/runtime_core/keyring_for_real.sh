#!/bin/sh
# The credential store against a real gnome-keyring on a private session bus:
#   an unlocked keyring -> the token in the keyring, no file on disk;
#   no default keyring -> the token in the 0600 file;
#   the keyring there on the next start -> the token moved in, the file gone;
#   two data folders -> two entries; an empty value removes the entry.
# Usage: keyring_for_real.sh TEST_BINARY. Exit 77 (skipped) when a tool is missing.
set -u
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/setup-deps.sh installs gnome-keyring, dbus-x11 and libsecret-tools)"
        exit 77
    fi
done
if [ -z "${ZQ_KEYRING_BUS:-}" ]; then
    ZQ_KEYRING_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi
bin=$1
work=$(mktemp -d /tmp/zq-keyring-XXXXXX)
trap 'kill $(pgrep -P $$ 2>/dev/null) 2>/dev/null; [ -n "${daemon:-}" ] && kill "$daemon" 2>/dev/null; rm -rf "$work"' EXIT
# The keyring daemon keeps its keyrings here, not in the user's own.
export XDG_DATA_HOME="$work/xdg" HOME="$work/home"
mkdir -p "$XDG_DATA_HOME" "$HOME" "$work/a" "$work/b"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() {  # step STORE-OR-GET DIR VALUE KIND
    if ! ZQ_KEYRING_STEP=$1 ZQ_KEYRING_DATA=$2 ZQ_KEYRING_VALUE=$3 ZQ_KEYRING_KIND=$4 \
        "$bin" --gtest_filter=KeyringForReal.Step >"$work/out" 2>&1; then
        cat "$work/out"
        fail "$1 in $2 (expected the $4 store)"
    fi
}
in_keyring() { secret-tool lookup key refresh_token data_dir "$(realpath "$1")" 2>/dev/null; }
mode_of() { stat -c %a "$1" 2>/dev/null; }

# No default keyring: a daemon without a login keyring.
gnome-keyring-daemon --foreground --components=secrets >/dev/null 2>&1 &
daemon=$!
sleep 0.5
step store "$work/a" tok-A file
[ "$(mode_of "$work/a/secrets.json")" = 600 ] || fail "no 0600 secrets file without a default keyring"
[ -z "$(in_keyring "$work/a")" ] || fail "a token went into a keyring without a default collection"

# The login keyring is there (and unlocked) on the next start.
kill "$daemon"
wait "$daemon" 2>/dev/null
printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
sleep 0.5
step get "$work/a" tok-A keyring
[ ! -e "$work/a/secrets.json" ] || fail "the secrets file stayed after the move into the keyring"
[ "$(in_keyring "$work/a")" = tok-A ] || fail "the token was not moved into the keyring"

# An unlocked keyring from the start: nothing on disk.
step store "$work/b" tok-B keyring
[ ! -e "$work/b/secrets.json" ] || fail "a secrets file was written beside a working keyring"
[ "$(in_keyring "$work/b")" = tok-B ] || fail "the token is not in the keyring"
[ "$(in_keyring "$work/a")" = tok-A ] || fail "the second data folder's token replaced the first one's"
step get "$work/b" tok-B keyring

# Signing out clears the entry.
step store "$work/b" "" keyring
[ -z "$(in_keyring "$work/b")" ] || fail "an emptied token is still in the keyring"

[ "$failures" -eq 0 ] && echo "keyring for real: all checks passed"
exit "$failures"
