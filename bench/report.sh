#!/usr/bin/env bash
# Runs every benchmark of the program in a short form and prints one table: each figure
# next to its target. Figures are only meaningful on a quiet machine.
#
#   bench/report.sh [BUILD_DIR]        (default: build)
#
# Needs the benchmarks built (scripts/build.sh builds them). The start-up under the
# default GL path needs Xvfb; the subnet scan needs root (it measures inside network
# namespaces it makes and removes); the still comparison needs ffmpeg. A figure that
# cannot be taken here is shown as "—" with the reason.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
b="$build/bench"
log=$(mktemp -d /tmp/orvella-report.XXXXXX)
trap 'rm -rf "$log"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

rows=()
# row FIGURE MEASURED TARGET VERDICT
row() { rows+=("$1|$2|$3|$4"); }
# num FILE PREFIX: the first number right after the first match of the (Perl) prefix
num() { grep -oP "$2\K[0-9]+(\.[0-9]+)?" "$1" 2> /dev/null | head -1; }
# verdict VALUE OP LIMIT  (OP: le or ge)
verdict() {
  [ -n "$1" ] || { echo "not measured"; return; }
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = (op == "le") ? v <= l : v >= l; print ok ? "met" : "NOT met" }'
}
run() { # name, command...: output to $log/name
  local name=$1
  shift
  echo "running $name …" >&2
  "$@" > "$log/$name" 2>&1 || echo "($name ended with $?)" >> "$log/$name"
}

# --- start-up and memory, offscreen
run startup "$b/ui/bench_ui_startup" 5
v=$(num "$log/startup" 'first frame \([0-9]+ runs\): median ')
row "start to first frame, offscreen (median)" "${v:-—} ms" "≤ 150 ms" "$(verdict "$v" le 150)"
v=$(num "$log/startup" 'idle, connected to [^:]+:[0-9]+: ')
row "resident memory after 10 s idle, offscreen" "${v:-—} MiB" "≤ 55 MiB" "$(verdict "$v" le 55)"
v=$(num "$log/startup" 'empty window of the toolkit: first frame \([0-9]+ runs\): median ')
row "  floor: an empty window of the toolkit, first frame" "${v:-—} ms" "(for comparison)" "—"
v=$(num "$log/startup" 'empty window of the toolkit: resident memory after 10 s idle: ')
row "  floor: an empty window of the toolkit, memory" "${v:-—} MiB" "(for comparison)" "—"

# --- large shows: start and memory with 6 to 10 000 generated scenes, both pages
for page in show editor; do
  for n in 6 100 500 2000 10000; do
    run "large_${page}_$n" "$b/ui/bench_ui_startup" 3 --scenes "$n" --page "$page"
  done
  s6=$(num "$log/large_${page}_6" 'first frame \([0-9]+ runs\): median ')
  m6=$(num "$log/large_${page}_6" 'idle, connected to [^:]+:[0-9]+: ')
  row "$page page, 6 scenes: start / memory" "${s6:-—} ms / ${m6:-—} MiB" "(reference)" "—"
  limit=$(awk -v a="${s6:-0}" 'BEGIN { print 1.5 * a }')
  for n in 100 500 2000; do
    sn=$(num "$log/large_${page}_$n" 'first frame \([0-9]+ runs\): median ')
    mn=$(num "$log/large_${page}_$n" 'idle, connected to [^:]+:[0-9]+: ')
    if [ "$n" = 2000 ]; then
      row "$page page, 2000 scenes: start" "${sn:-—} ms" "≤ 1.5 × 6 scenes (${limit} ms)" "$(verdict "$sn" le "$limit")"
      row "$page page, 2000 scenes: memory after 10 s idle" "${mn:-—} MiB" "≤ 100 MiB" "$(verdict "$mn" le 100)"
    else
      row "$page page, $n scenes: start / memory" "${sn:-—} ms / ${mn:-—} MiB" "(for comparison)" "—"
    fi
  done
  s10k=$(num "$log/large_${page}_10000" 'first frame \([0-9]+ runs\): median ')
  m10k=$(num "$log/large_${page}_10000" 'idle, connected to [^:]+:[0-9]+: ')
  row "$page page, 10 000 scenes: start / memory" "${s10k:-—} ms / ${m10k:-—} MiB" "opens, ≤ 2000 ms" "$(verdict "$s10k" le 2000)"
done
f6=$(num "$log/large_show_6" 'empty window of the toolkit: first frame \([0-9]+ runs\): median ')
fm=$(num "$log/large_show_6" 'empty window of the toolkit: resident memory after 10 s idle: ')
s6=$(num "$log/large_show_6" 'first frame \([0-9]+ runs\): median ')
m6=$(num "$log/large_show_6" 'idle, connected to [^:]+:[0-9]+: ')
row "show page, 6 scenes: start against the toolkit floor" "${s6:-—} ms / ${f6:-—} ms" "≤ 1.5 × floor" "$(verdict "$s6" le "$(awk -v f="${f6:-0}" 'BEGIN { print 1.5 * f }')")"
row "show page, 6 scenes: memory above the toolkit floor" "$(awk -v a="${m6:-0}" -v b="${fm:-0}" 'BEGIN { printf "%.1f", a - b }') MiB" "≤ +8 MiB" "$( [ -n "$m6" ] && [ -n "$fm" ] && verdict "$(awk -v a="$m6" -v b="$fm" 'BEGIN { print a - b }')" le 8 || echo "not measured")"

# --- start-up under Xvfb with the default GL path
if command -v Xvfb > /dev/null; then
  for n in $(seq 190 220); do [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb=$!
  sleep 1
  xvfb_display=":$n" # kept for the show page's idle under the GL path below
  run startup_x env DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$b/ui/bench_ui_startup" 5
  for page in show editor; do
    for k in 6 2000; do
      run "scroll_${page}_$k" env DISPLAY=":$n" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software "$b/ui/bench_ui_startup" --scroll --scenes "$k" --page "$page"
    done
    v=$(num "$log/scroll_${page}_2000" 'step to frame .*?p99 ')
    row "$page page, 2000 scenes: scroll top to bottom, software (frame p99)" "${v:-—} ms" "≤ 16 ms" "$(verdict "$v" le 16)"
  done
  v=$(num "$log/startup_x" 'first frame \([0-9]+ runs\): median ')
  row "start to first frame, Xvfb default GL (median)" "${v:-—} ms" "≤ 400 ms" "$(verdict "$v" le 400)"
else
  row "start to first frame, Xvfb default GL (median)" "— (no Xvfb)" "≤ 400 ms" "not measured"
fi

# --- show page: key to datagram and idle with blinking tiles (software renderer)
run showkeys env QT_QUICK_BACKEND=software "$b/ui/bench_show_keys" 200 30 --fires 0
v=$(num "$log/showkeys" 'key press to datagram .*?p99 ')
row "key press to datagram (p99)" "${v:-—} ms" "no slower than before" "see figure"
run showkeys_2k env QT_QUICK_BACKEND=software "$b/ui/bench_show_keys" 200 5 --scenes 2000 --fires 100
v2k=$(num "$log/showkeys_2k" 'key press to datagram .*?p99 ')
row "key press to datagram, 2000 scenes (p99)" "${v2k:-—} ms" "≤ 20 scenes + max(10 %, 0.5 ms)" "$( [ -n "$v" ] && verdict "$v2k" le "$(awk -v a="$v" 'BEGIN { d = a * 0.1; if (d < 0.5) d = 0.5; print a + d }')" || echo "not measured")"
# within max(10 %, 0.5 ms) of the first figure: the limit for the second
near() { awk -v a="$1" 'BEGIN { d = a * 0.1; if (d < 0.5) d = 0.5; print a + d }'; }
run showkeys_6 env QT_QUICK_BACKEND=software "$b/ui/bench_show_keys" 50 1 --scenes 6 --fires 100
f6=$(num "$log/showkeys_6" 'whole fire p50 ')
f2k=$(num "$log/showkeys_2k" 'whole fire p50 ')
row "a fire's main-thread time, 6 / 2000 scenes (p50)" "${f6:-—} / ${f2k:-—} ms" "2000 ≤ 6 + max(10 %, 0.5 ms)" "$( [ -n "$f6" ] && verdict "$f2k" le "$(near "$f6")" || echo "not measured")"
f6=$(num "$log/showkeys_6" 'whole fire p50 [0-9.]+ ms, p99 ')
f2k=$(num "$log/showkeys_2k" 'whole fire p50 [0-9.]+ ms, p99 ')
row "  the same, p99" "${f6:-—} / ${f2k:-—} ms" "(for comparison)" "—"
f6=$(num "$log/showkeys_6" 'frames p50 ')
f2k=$(num "$log/showkeys_2k" 'frames p50 ')
row "  of it the frames, software (p50)" "${f6:-—} / ${f2k:-—} ms" "(for comparison)" "—"
v=$(num "$log/showkeys" 'live tiles of 20: CPU ')
row "idle show page, 3 blinking tiles, software (CPU)" "${v:-—} %" "≤ 0.8 %" "$(verdict "$v" le 0.8)"
v=$(num "$log/showkeys" 'on the editor page: CPU ')
row "idle editor page, software (CPU)" "${v:-—} %" "≤ 0.2 %" "$(verdict "$v" le 0.2)"
v=$(num "$log/showkeys" 'on the editor page: .*?the link.s thread ')
row "  of which the switcher link's thread (50 ms tick)" "${v:-—} %" "(for comparison)" "—"
v=$(num "$log/showkeys" 'floor: a thread woken every 50 ms that does nothing: CPU ')
row "  floor: a thread woken every 50 ms, nothing else" "${v:-—} %" "(for comparison)" "—"
if [ -n "${xvfb_display:-}" ]; then
  run showkeys_gl env DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb "$b/ui/bench_show_keys" 20 30
  v=$(num "$log/showkeys_gl" 'live tiles of 20: CPU ')
  row "idle show page, 3 blinking tiles, Xvfb default GL (CPU)" "${v:-—} %" "≤ 0.8 %" "$(verdict "$v" le 0.8)"
  kill "$xvfb" 2> /dev/null
fi

# --- editor keystroke cost
run typing "$b/ui/bench_editor_typing" 100
# "handler" is the keystroke's own work, "frame" adds the layout and drawing after it.
v=$(grep -oP '^handler .*?p99 \K[0-9.]+' "$log/typing" 2> /dev/null | tail -1)
row "keystroke in a 200-scene editor, handler (p99)" "${v:-—} ms" "≤ 16 ms (a frame)" "$(verdict "$v" le 16)"
v=$(grep -oP '^frame .*?p99 \K[0-9.]+' "$log/typing" 2> /dev/null | tail -1)
row "keystroke in a 200-scene editor, with its frame (p99)" "${v:-—} ms" "no slower than before" "see figure"
for k in 6 2000; do run "typing_$k" "$b/ui/bench_editor_typing" 100 --scenes "$k"; done
t6=$(grep -oP '^handler .*?p99 \K[0-9.]+' "$log/typing_6" 2> /dev/null | tail -1)
t2k=$(grep -oP '^handler .*?p99 \K[0-9.]+' "$log/typing_2000" 2> /dev/null | tail -1)
row "keystroke, 6 / 2000-scene editor, handler (p99)" "${t6:-—} / ${t2k:-—} ms" "2000 ≤ 6 + max(10 %, 0.5 ms)" "$( [ -n "$t6" ] && verdict "$t2k" le "$(awk -v a="$t6" 'BEGIN { d = a * 0.1; if (d < 0.5) d = 0.5; print a + d }')" || echo "not measured")"

# --- the save of one edit: the main thread's share and the writer's
for k in 6 2000 10000; do run "save_$k" "$b/ui/bench_show_save" 100 --scenes "$k"; done
s6=$(num "$log/save_6" 'save on the main thread .*?p50 ')
s2k=$(num "$log/save_2000" 'save on the main thread .*?p50 ')
s10k=$(num "$log/save_10000" 'save on the main thread .*?p50 ')
row "save of one edit, main thread, 6 / 2000 scenes (p50)" "${s6:-—} / ${s2k:-—} ms" "2000 ≤ 6 + max(10 %, 0.5 ms)" "$( [ -n "$s6" ] && verdict "$s2k" le "$(near "$s6")" || echo "not measured")"
row "  the same, 10 000 scenes (p50)" "${s10k:-—} ms" "(for comparison)" "—"
e=()
for k in 6 2000 10000; do e+=("$(num "$log/save_$k" 'the whole edit on the main thread .*?p50 ')"); done
row "  whole edit with its save, 6 / 2k / 10k (p50)" "${e[0]:-—} / ${e[1]:-—} / ${e[2]:-—} ms" "(for comparison)" "—"
e=()
for k in 6 2000 10000; do e+=("$(num "$log/save_$k" 'writer per save, hand-off to written: p50 ')"); done
row "save of one edit, writer, 6 / 2k / 10k (p50)" "${e[0]:-—} / ${e[1]:-—} / ${e[2]:-—} ms" "(for comparison)" "—"

# --- OSC: packet to datagram against the key press's figure, switcher change to tally
run osc "$b/remote/bench_osc" 200
keys=$(num "$log/showkeys" 'key press to datagram .*?p99 ')
v=$(num "$log/osc" 'OSC packet to switching datagram .*?p99 ')
row "OSC packet to datagram (p99)" "${v:-—} ms" "≤ key press p99 + 1 ms" "$( [ -n "$keys" ] && verdict "$v" le "$(awk -v k="$keys" 'BEGIN { print k + 1 }')" || echo "not measured")"
v=$(num "$log/osc" 'switcher change to /orvella/live .*?p99 ')
row "switcher change to /orvella/live (p99)" "${v:-—} ms" "≤ 20 ms" "$(verdict "$v" le 20)"

# --- show panel in headless Chromium: tap to datagram, tally drawn, first paint, bytes
if /usr/bin/python3 -c 'import selenium' 2> /dev/null && command -v chromium > /dev/null; then
  run panel /usr/bin/python3 bench/remote/panel_latency.py "$build" 100
  v=$(num "$log/panel" 'tap to switching datagram .*?p99 ')
  p50=$(num "$log/panel" 'tap to switching datagram .*?p50 ')
  row "show panel: tap to datagram, p50 / p99" "${p50:-—} / ${v:-—} ms" "p99 ≤ 30 ms" "$(verdict "$v" le 30)"
  v=$(num "$log/panel" 'touch lift reaching the page .*?p50 ')
  row "  of it, the browser's input to the page (p50)" "${v:-—} ms" "(the browser's frame)" "—"
  v=$(num "$log/panel" 'switcher change to LIVE drawn .*?p99 ')
  row "show panel: switcher change to LIVE drawn (p99)" "${v:-—} ms" "≤ 100 ms" "$(verdict "$v" le 100)"
  v=$(num "$log/panel" 'first contentful paint .*?median ')
  row "show panel: first paint, headless (median)" "${v:-—} ms" "(reference)" "—"
  v=$(num "$log/panel" 'panel bytes: [0-9]+ \(')
  row "show panel: bytes of the page, all files" "${v:-—} KB" "≤ 150 KB" "$(verdict "$v" le 150)"
else
  row "show panel in a browser" "— (needs chromium, python3-selenium)" "p99 ≤ 30 ms" "not measured"
fi

# --- link: round trip, uploads under loss with the probe's datagram count
run roundtrip "$b/link/bench_link_roundtrip" 500 10
v=$(num "$log/roundtrip" 'p99 ')
row "round trip perform → program (p99)" "${v:-—} ms" "no slower than before" "see figure"
run upload "$b/link/bench_link_upload" 12
clean=$(grep -oP 'clean, [0-9]+ runs: .*?median \K[0-9.]+' "$log/upload" | head -1)
med2=$(grep -oP '2 % loss each way, [0-9]+ runs: .*?median \K[0-9.]+' "$log/upload" | head -1)
max2=$(grep -oP '2 % loss each way, [0-9]+ runs: .*?max \K[0-9.]+' "$log/upload" | head -1)
fail10=$(grep -oP '10 % loss each way, [0-9]+ runs: .*?\K[0-9]+(?= failed)' "$log/upload" | head -1)
probes=$(grep -oP 'clean, .*?\K[0-9.]+(?= probes)' "$log/upload" | head -1)
resends=$(grep -oP 'clean, .*?\K[0-9.]+(?= resends)' "$log/upload" | head -1)
row "Full-HD upload, clean (median)" "${clean:-—} s" "reference" "see figure"
if [ -n "$clean" ] && [ -n "$med2" ]; then
  row "Full-HD upload, 2 % loss each way (median)" "$med2 s" "≤ clean + 1.0 s" "$(verdict "$med2" le "$(awk -v c="$clean" 'BEGIN { print c + 1.0 }')")"
  row "Full-HD upload, 2 % loss each way (worst)" "$max2 s" "≤ clean + 2.0 s" "$(verdict "$max2" le "$(awk -v c="$clean" 'BEGIN { print c + 2.0 }')")"
fi
row "Full-HD upload, 10 % loss each way: failed runs" "${fail10:-—}" "0 (correct MD5)" "$(verdict "${fail10}" le 0)"
row "clean upload: resends / probes per run" "${resends:-—} / ${probes:-—}" "0 / 0" "$(verdict "$(awk -v a="${resends:-x}" -v b="${probes:-x}" 'BEGIN { if (a == "x") print ""; else print a + b }')" le 0)"

# --- stills against ffmpeg, encoder with its MD5
if command -v ffmpeg > /dev/null; then
  run stills bash bench/stills/compare_ffmpeg.sh "$build" 7
  v=$(grep -oP '12 MP JPEG -> 1920x1080 .*?cpu: .*?ratio \K[0-9.]+' "$log/stills" | head -1)
  row "12 MP JPEG → 1080p against ffmpeg (CPU ratio)" "${v:-—}×" "≤ 0.25×" "$(verdict "$v" le 0.25)"
  v=$(grep -oP '24 MP JPEG -> 3840x2160 .*?cpu: .*?ratio \K[0-9.]+' "$log/stills" | head -1)
  row "24 MP JPEG → 2160p against ffmpeg (CPU ratio)" "${v:-—}×" "≤ 0.30×" "$(verdict "$v" le 0.30)"
else
  row "stills against ffmpeg" "— (no ffmpeg)" "≤ 0.25× / ≤ 0.30×" "not measured"
fi
run encoder "$b/stills/bench_stills" --benchmark_filter='encoder|digestAlone' --benchmark_min_time=0.5
with=$(grep -P '^encoder/1920/1080' "$log/encoder" | awk '{ print $2 }' | head -1)
alone=$(grep -P '^digestAlone/1920/1080' "$log/encoder" | awk '{ print $2 }' | head -1)
if [ -n "$with" ] && [ -n "$alone" ]; then
  ratio=$(awk -v a="$with" -v b="$alone" 'BEGIN { printf "%.2f", a / b }')
  row "FHD encoder with MD5 / MD5 alone (wall)" "${ratio}×" "≤ 1.2×" "$(verdict "$ratio" le 1.2)"
fi

# --- subnet scan, cue stall, kill stress
if [ "$(id -u)" = 0 ]; then
  run scan "$b/discovery/bench_discovery_scan" 3
  # The /22 (1022 addresses) at the 1.5 s time-out: total time and the sending alone.
  line=$(grep -P '^1022 +1\.5 ' "$log/scan" | head -1)
  row "subnet scan, /22 at 1.5 s: total / sending (median)" "$(awk '{ print $7 " / " $5 }' <<< "${line:-— —}") ms" "as before" "see figure"
else
  row "subnet scan" "— (needs root)" "as before" "not measured"
fi
run stall "$b/cues/bench_cues_stall" 10
v=$(grep -oP 'longest main-thread[^0-9]*\K[0-9.]+' "$log/stall" | sort -g | tail -1)
row "cue poll: longest main-thread stall" "${v:-—} ms" "< 16 ms" "$(verdict "$v" le 16)"
run kill "$b/show/bench_show_kill" 20
v=$(grep -oP '^failures .*?: \K[0-9]+' "$log/kill" | tail -1)
row "show file killed mid-save: failures in 20 kills" "${v:-—}" "0" "$(verdict "$v" le 0)"

# --- the table
printf '\n%-52s | %-18s | %-22s | %s\n' "figure" "measured" "target" "verdict"
printf '%s\n' "$(printf '%.0s-' {1..110})"
for r in "${rows[@]}"; do
  IFS='|' read -r a m t v <<< "$r"
  printf '%-52s | %-18s | %-22s | %s\n' "$a" "$m" "$t" "$v"
done
echo
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); raw outputs were in $log (removed)"
