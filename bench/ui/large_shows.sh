#!/usr/bin/env bash
# Every figure of a large show, for 6, 100, 500, 2000 and 10 000 scenes, on both pages
# where it applies, as one Markdown table (rows: sizes).
#
#   bench/ui/large_shows.sh BUILD_DIR [--quick]      (--quick: fewer repetitions)
#
# Start, memory, keystroke, key to datagram, a fire and the save run offscreen with the
# software renderer; the scroll runs need a display: an Xvfb of this script's own on a
# free display number, stopped at the end. orvella-sim and everything else stay on
# loopback. A figure that could not be taken is shown as "—"; the raw outputs are kept
# in the folder named at the end.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=
quick=0
for a in "$@"; do
  case "$a" in
    --quick) quick=1 ;;
    -h | --help)
      sed -n '2,10p' "$0"
      exit 0
      ;;
    *) build=$a ;;
  esac
done
[ -n "$build" ] || { echo "usage: $0 BUILD_DIR [--quick]" >&2; exit 2; }
b="$build/bench/ui"
for exe in bench_ui_startup bench_editor_typing bench_show_keys bench_show_save; do
  [ -x "$b/$exe" ] || { echo "$b/$exe is missing: build the benchmarks first" >&2; exit 2; }
done
sizes=(6 100 500 2000 10000)
if [ "$quick" = 1 ]; then
  starts=1 keys=50 presses=50 fires=30 edits=50 reps=1
else
  starts=5 keys=200 presses=200 fires=100 edits=200 reps=5
fi
log=$(mktemp -d /tmp/orvella-large-shows.XXXXXX)
export QT_QPA_PLATFORM=offscreen

xvfb=
display=
stop_xvfb() { [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null && wait "$xvfb" 2> /dev/null; xvfb=; }
trap stop_xvfb EXIT
if command -v Xvfb > /dev/null; then
  for n in $(seq 181 230); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
  if [ -n "$display" ]; then
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > "$log/xvfb" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    kill -0 "$xvfb" 2> /dev/null || { display=; xvfb=; }
  fi
fi

run() { # name, command...: output to $log/name
  local name=$1
  shift
  echo "running $name …" >&2
  "$@" > "$log/$name" 2>&1 || echo "($name ended with $?)" >> "$log/$name"
}
# num FILE PERL-PREFIX: the first number right after the first match of the prefix
num() { local v; v=$(grep -oP "$2\K[0-9]+(\.[0-9]+)?" "$1" 2> /dev/null | head -1); echo "${v:-—}"; }
# med NAME PERL-PREFIX: the median of num over the runs NAME_1 … NAME_$reps
med() {
  local r v vs=()
  for r in $(seq "$reps"); do
    v=$(num "$log/${1}_$r" "$2")
    [ "$v" != "—" ] && vs+=("$v")
  done
  [ "${#vs[@]}" -gt 0 ] || { echo "—"; return; }
  printf '%s\n' "${vs[@]}" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'
}

for n in "${sizes[@]}"; do
  for page in show editor; do
    run "start_${page}_$n" "$b/bench_ui_startup" "$starts" --scenes "$n" --page "$page"
    if [ -n "$display" ]; then
      run "scroll_${page}_$n" env DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
        "$b/bench_ui_startup" --scroll --scenes "$n" --page "$page"
    fi
  done
  run "save_$n" "$b/bench_show_save" "$edits" --scenes "$n"
done
# A keystroke's p99 and a fire's p50 move by about half a millisecond from run to run
# (a pause of the script engine's collector falls into a run or not): several runs,
# the sizes taking turns, and the median of them.
for r in $(seq "$reps"); do
  for n in "${sizes[@]}"; do
    run "typing_${n}_$r" "$b/bench_editor_typing" "$keys" --scenes "$n"
    run "keys_${n}_$r" env QT_QUICK_BACKEND=software "$b/bench_show_keys" "$presses" 1 --scenes "$n" --fires "$fires"
  done
done
stop_xvfb

start='first frame \([0-9]+ runs\): median '
memory='idle, connected to [^:]+:[0-9]+: '
echo
echo "| scenes | show start / memory | editor start / memory | keystroke handler / frame p99 | key → datagram p99 | fire main-thread p50 / p99 | show scroll p99 | editor scroll p99 | save main p50 / p99 / writer p50 |"
echo "|---:|---|---|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
  cells=()
  for page in show editor; do
    cells+=("$(num "$log/start_${page}_$n" "$start") ms / $(num "$log/start_${page}_$n" "$memory") MiB")
  done
  cells+=("$(med "typing_$n" '^handler .*?p99 ') / $(med "typing_$n" '^frame .*?p99 ') ms")
  cells+=("$(med "keys_$n" 'key press to datagram .*?p99 ') ms")
  cells+=("$(med "keys_$n" 'whole fire p50 ') / $(med "keys_$n" 'whole fire p50 [0-9.]+ ms, p99 ') ms")
  for page in show editor; do
    if [ -n "$display" ]; then
      if grep -q '^scrolled 0 steps' "$log/scroll_${page}_$n" 2> /dev/null; then
        cells+=("— (fits the window)")
      else
        cells+=("$(num "$log/scroll_${page}_$n" 'step to frame .*?p99 ') ms")
      fi
    else
      cells+=("— (no Xvfb)")
    fi
  done
  cells+=("$(num "$log/save_$n" 'save on the main thread .*?p50 ') / $(num "$log/save_$n" 'save on the main thread .*?p99 ') / $(num "$log/save_$n" 'writer per save, hand-off to written: p50 ') ms")
  line="| $n |"
  for c in "${cells[@]}"; do line+=" $c |"; done
  echo "$line"
done
echo
echo "Start: process start to first frame, median of $starts; memory: resident after 10 s idle, connected to orvella-sim."
echo "Keystroke, key → datagram and fire: the median of $reps runs each."
echo "Keystroke: a letter in a scene's name on the editor page; fire: the main thread's CPU time from the key press until"
echo "the fire settled and was drawn, floor subtracted; scroll: software renderer under Xvfb; save: Show::save() on the main"
echo "thread, the writer from hand-off to the file written (with fdatasync, TMPDIR's disk)."
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); raw outputs in $log"
