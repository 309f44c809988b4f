#!/usr/bin/env bash
# The main job: packages, build, then a switching round against the simulator on
# loopback (cut, then a mix, then aux routes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
port=19910
build/orvella-sim --port "$port" > /tmp/orvella-sim.$$.log 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5
host="127.0.0.1:$port"
echo "== Schnitt auf Eingang 2"
build/orvella --selftest host="$host" program=2
echo "== Mix auf Eingang 3"
build/orvella --selftest host="$host" program=3 mix=1
echo "== Aux 1 auf Media Player 1, Aux 2 auf Eingang 1"
build/orvella --selftest host="$host" aux1=3010 aux2=1
