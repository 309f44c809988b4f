#!/usr/bin/env bash
# The main job: packages, build, then orvella-sim (switcher and cue server on loopback),
# a switching round by the self-test (cut, then a mix, then aux routes), and the window
# connected to the simulator.
#
# The window keeps its show and preferences in a folder of its own (build/demo, or
# ORVELLA_DEMO_HOME), never in the user's real ones. It does not search the network:
# Bonjour is off and "Netz durchsuchen" probes only 127.0.0.1. Without a display the
# window runs under Xvfb for ORVELLA_DEMO_SECONDS (default 20), the key 2 fires the
# second scene, and a picture of the window is saved in the demo folder.
#
# A first run opens on the show page with six ready-made scenes (scripts/demo-show.json);
# later runs keep what was built there. ORVELLA_DEMO_PAGE=editor opens the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Only what the main job runs; the test command builds everything.
bash scripts/build.sh orvella orvella-sim

demo_home=${ORVELLA_DEMO_HOME:-$PWD/build/demo}
mkdir -p "$demo_home"
demo_home=$(cd "$demo_home" && pwd)
log="$demo_home/orvella-sim.log"

# The switcher's own port when it is free, so the loopback scan finds the simulator too.
port=9910
if ss -lun 2>/dev/null | grep -q "[:.]9910 "; then port=0; fi
build/orvella-sim --port "$port" --cues --cue-port 0 > "$log" 2>&1 &
sim=$!
xvfb=""
cleanup() {
  kill "$sim" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  grep -q '^cues: ' "$log" 2>/dev/null && break
  kill -0 "$sim" 2>/dev/null || { cat "$log"; exit 1; }
  sleep 0.1
done
host=$(sed -n 's/^switcher: //p' "$log")
cues=$(sed -n 's/^cues: //p' "$log")
[ -n "$host" ] && [ -n "$cues" ] || { echo "orvella-sim did not start"; cat "$log"; exit 1; }
echo "== orvella-sim: Mischer auf $host, Cue-Server auf $cues"

echo "== Schnitt auf Eingang 2"
build/orvella --selftest host="$host" program=2
echo "== Mix auf Eingang 3"
build/orvella --selftest host="$host" program=3 mix=1
echo "== Aux 1 auf Media Player 1, Aux 2 auf Eingang 1"
build/orvella --selftest host="$host" aux1=3010 aux2=1

# The window: the switcher on 9910 is reached by its bare address.
connect=$host
[ "$port" = 9910 ] && connect=127.0.0.1
export XDG_CONFIG_HOME="$demo_home/config" XDG_DATA_HOME="$demo_home/data" XDG_CACHE_HOME="$demo_home/cache"
# A first run starts on a few ready-made scenes; later runs keep what was built.
show_dir="$XDG_DATA_HOME/KALOMIR Orvella"
if [ ! -e "$show_dir/show.json" ]; then
  mkdir -p "$show_dir"
  cp scripts/demo-show.json "$show_dir/show.json"
fi
page=${ORVELLA_DEMO_PAGE:-show}
args=(-connect "$connect" -rolavoHost "$cues" -testLoopbackOnly true -winSize 1100x695 -page "$page")
echo "== Fenster: verbunden mit $connect, Daten in $demo_home (Seite: $page; Tasten 1–9 schalten die Szenen)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/orvella "${args[@]}"
  exit 0
fi

# No display: a virtual one, a while of running, and a picture of the window.
seconds=${ORVELLA_DEMO_SECONDS:-20}
export XDG_RUNTIME_DIR="$demo_home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for n in $(seq 90 120); do [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > "$demo_home/xvfb.log" 2>&1 &
xvfb=$!
sleep 1
# Qt Quick's own software renderer: a virtual display has no graphics card.
DISPLAY=":$n" QT_QUICK_BACKEND=software build/orvella "${args[@]}" &
app=$!
sleep "$seconds"
# The operator's key: the second scene goes on air (program and aux on the simulator).
if command -v xdotool > /dev/null && [ "$page" = show ]; then
  DISPLAY=":$n" xdotool search --name "KALOMIR Orvella" windowfocus --sync key 2 2> /dev/null || true
  sleep 1.5
  echo "== Taste 2 gedrückt: Szene 2 ist auf Sendung"
fi
shot="$demo_home/window.png"
ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1100x720 -i ":$n+0,0" -frames:v 1 "$shot" \
  && echo "== Bild des Fensters: $shot"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
