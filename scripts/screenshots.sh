#!/usr/bin/env bash
# Pictures of the window for looking at the views: the offscreen set (each page, normal
# and compact, the mixer panel empty, with two found switchers, scanning, connected and
# failed; the editor at three zooms, narrow and wide, offline and connected; the show
# page's faces and states) and one of the real program under Xvfb connected to orvella-sim.
# Nothing searches the network: the discovery is fed by hand, or limited to loopback.
#
#   bash scripts/screenshots.sh [OUTDIR]      (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVELLA_BUILD_DIR:-build}
out=${1:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target orvella orvella-sim orvella-ui-shots orvella-show-shots

QT_QPA_PLATFORM=offscreen "$build/tests/ui/orvella-ui-shots" "$out"
QT_QPA_PLATFORM=offscreen "$build/tests/ui/orvella-show-shots" "$out"

# The program itself on a virtual display.
home=$(mktemp -d /tmp/orvella-shots.XXXXXX)
log="$home/sim.log"
"$build/orvella-sim" --port 0 > "$log" 2>&1 &
sim=$!
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  kill "$sim" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 50); do grep -q '^switcher: ' "$log" && break; sleep 0.1; done
host=$(sed -n 's/^switcher: //p' "$log")
for n in $(seq 90 120); do [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=":$n" QT_QUICK_BACKEND=software XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  "$build/orvella" -connect "$host" -rolavoHost 127.0.0.1:9 -testLoopbackOnly true -winSize 1100x695 &
app=$!
sleep 4
ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1100x720 -i ":$n+0,0" -frames:v 1 "$out/program-xvfb-connected.png"
echo "$out/program-xvfb-connected.png"
