#!/bin/sh
# The client plays a round against the server over https:// and wss:// with a certificate made
# here, trusted through --ca-file only.
# usage: tls_round_trip.sh ZELQUIN-SERVER ZELQUIN CONFIG WORK-DIR
set -eu
server=$1 client=$2 config=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=Zelquin test CA" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr \
  -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > ext.cnf
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext.cnf 2>/dev/null

"$server" --tls-cert server.pem --tls-key server.key --bots 0 --arena-radius 10 > urls.txt 2> server.log &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
i=0
until grep -q '^game:' urls.txt 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "server did not start"; cat server.log; exit 1; }
  sleep 0.1
done
gateway=$(awk '/^gateway:/ {print $2}' urls.txt)
resources=$(awk '/^resources:/ {print $2}' urls.txt)
case "$gateway" in https://*) ;; *) echo "gateway is not https: $gateway"; exit 1 ;; esac
grep -q 'wss://' urls.txt || { echo "game is not wss"; exit 1; }

"$client" --headless --autoplay 1 --autopilot heading --seconds 60 --gateway-url "$gateway" --resources-url "$resources" \
  --ca-file ca.pem --data-dir "$work/client" --config "$config" --language en --log-level warn > client.txt 2>&1 || {
  cat client.txt; echo "--- server"; tail -20 server.log; exit 1; }
grep -q 'round 1: ARENA.*game over' client.txt || { cat client.txt; exit 1; }
grep -q 'joined as worm' server.log || { echo "no game connection on the server"; exit 1; }
echo "round over TLS: $(grep 'round 1:' client.txt)"
