#!/bin/sh
# zelquin-catalog check on the embedded practice server, twice: the first run downloads every
# texture, the second reuses them all.
set -eu
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
port=$(( 20000 + $$ % 30000 ))
"$bin" check --data-dir "$dir" --practice-port "$port" --log-level off > "$dir/first.txt" 2> "$dir/first.err"
"$bin" check --data-dir "$dir" --practice-port "$port" --log-level off > "$dir/second.txt" 2> "$dir/second.err"
cat "$dir/first.txt" "$dir/second.txt"
if grep -q "is busy" "$dir/first.err" "$dir/second.err"; then
  echo "port $port busy; cache reuse not checked"
  exit 0
fi
textures=$(sed -n 's/^textures: *//p' "$dir/first.txt")
[ "$textures" -gt 0 ]
grep -q "^  downloaded:  $textures " "$dir/first.txt"
grep -q "^  reused:      $textures\$" "$dir/second.txt"
grep -q "^  downloaded:  0 " "$dir/second.txt"
# A server that does not answer: the loader's error and a non-zero exit.
if "$bin" check http://127.0.0.1:1 --data-dir "$dir" --log-level off > /dev/null 2> "$dir/fail.err"; then exit 1; fi
grep -q "load failed: Error while fetching revision.json" "$dir/fail.err"
# A server that accepts and never answers: ended after --stall-timeout with the reason, no hang.
python3 -c 'import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True)
c = s.accept(); time.sleep(30)' > "$dir/silent.port" &
silent=$!
for _ in $(seq 50); do [ -s "$dir/silent.port" ] && break; sleep 0.1; done
rc=0
timeout 20 "$bin" check "http://127.0.0.1:$(cat "$dir/silent.port")" --stall-timeout 1 --data-dir "$dir" --log-level off \
  > /dev/null 2> "$dir/silent.err" || rc=$?
kill "$silent" 2> /dev/null || true
[ "$rc" -eq 1 ]
grep -q "No answer from the server" "$dir/silent.err"
