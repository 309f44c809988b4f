#!/usr/bin/env bash
# The real program in a real X window: on the show page the keys 2 and 4 fire the second
# and fourth scene of the demo show, and the simulator's program and aux follow (read
# back by the self-test). Everything stays on loopback and a virtual display.
#
#   xvfb_show_keys.sh ORVELLA ORVELLA_SIM SHOW_JSON
# Exit 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
app=$1 simbin=$2 show=$3
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || { echo "no Xvfb or xdotool"; exit 77; }

home=$(mktemp -d /tmp/orvella-keys.XXXXXX)
sim="" xvfb="" win=""
cleanup() {
  for p in $win $sim $xvfb; do kill "$p" 2> /dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT

# Each read-back is a session of its own; leave room for them beside the window.
"$simbin" --port 0 --max-clients 16 --trace > "$home/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q '^switcher: ' "$home/sim.log" && break; sleep 0.1; done
host=$(sed -n 's/^switcher: //p' "$home/sim.log")
[ -n "$host" ] || { echo "orvella-sim did not start"; exit 1; }

for n in $(seq 140 180); do [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

mkdir -p "$home/data/KALOMIR Orvella" "$home/runtime" && chmod 700 "$home/runtime"
cp "$show" "$home/data/KALOMIR Orvella/show.json"
# A real X window, whatever platform the caller's environment names.
DISPLAY=":$n" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
  "$app" -connect "$host" -page show -testLoopbackOnly true -rolavoHost 127.0.0.1:9 -winSize 1100x700 \
  > "$home/app.log" 2>&1 &
win=$!

state() { "$app" --selftest host="$host" 2> /dev/null | sed -n 's/^vorher: //p' || true; }
press() {
  DISPLAY=":$n" xdotool search --sync --name "KALOMIR Orvella" windowfocus --sync key "$1"
}
expect() { # key, two texts the state line must hold
  local got=""
  press "$1"
  for _ in $(seq 30); do
    got=$(state)
    case "$got" in *"$2"*"$3"*) echo "key $1: $got"; return 0 ;; esac
    sleep 0.2
  done
  echo "key $1: wanted '$2' and '$3', switcher says '$got'"; cat "$home/app.log"; return 1
}

# The window is connected once the show page's banner has gone; give it a moment.
sleep 3
expect 2 "program=2 preview" "(key: 1, value: 2)"
expect 4 "program=3 preview" "(key: 1, value: 3)"
expect 1 "program=1 preview" "(key: 1, value: 1)"

# A key held for 1.5 s (the display's auto-repeat sends it again and again) fires its
# scene once; released and pressed again, it fires again.
programs() { grep -c 'CPgI' "$home/sim.log" || true; }
before=$(programs)
DISPLAY=":$n" xdotool search --sync --name "KALOMIR Orvella" windowfocus --sync keydown 2
sleep 1.5
DISPLAY=":$n" xdotool keyup 2
sleep 0.5
DISPLAY=":$n" xdotool key 4
sleep 1
fired=$(( $(programs) - before ))
[ "$fired" -eq 2 ] || { echo "held key 2 then key 4: $fired program commands, wanted 2"; exit 1; }
echo "held key: fired once"

# A burst of keys while the mix of scene 3 runs (3 mixes, 4 and 2 cut): whatever the
# spacing, the last key's scene stays on air once the mix is over.
for delay in 0 50 100 200; do
  expect 1 "program=1 preview" "(key: 1, value: 1)"
  DISPLAY=":$n" xdotool search --sync --name "KALOMIR Orvella" windowfocus --sync key --delay "$delay" 3 4 2
  sleep 1.5
  got=$(state)
  case "$got" in
    *"program=2 preview"*"(key: 1, value: 2)"*) echo "burst 3 4 2, ${delay} ms apart: $got" ;;
    *) echo "burst 3 4 2, ${delay} ms apart: switcher says '$got'"; exit 1 ;;
  esac
done
echo "OK"
