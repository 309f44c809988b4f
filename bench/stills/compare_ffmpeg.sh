#!/usr/bin/env bash
# Side-by-side: our still conversion against an ffmpeg pipeline doing the same job
# (scale to fit, pad with transparency, 10-bit 4:2:2 with alpha, MD5 of the output),
# each as a whole process, alternating runs; then peak memory and the checkerboard test.
#
#   bench/stills/compare_ffmpeg.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build folder}
runs=${2:-7}
tool="$build/stills_tool"
[ -x "$tool" ] || tool="$build/bench/stills/stills_tool"
[ -x "$tool" ] || { echo "missing $tool (build the stills_tool target)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

ffmpeg_filter() { # w h
  echo "scale=$1:$2:force_original_aspect_ratio=decrease:flags=bicubic:out_color_matrix=bt709:out_range=tv,format=yuva444p10le,pad=$1:$2:(ow-iw)/2:(oh-ih)/2:color=black@0,format=yuva422p10le"
}

# Median wall and CPU (user + system) time of RUNS alternating runs of both commands.
# CPU time is the steadier figure on a shared machine.
side_by_side() { # label in w h
  local ow=() oc=() fw=() fc=() e u s
  local TIMEFORMAT='%R %U %S'
  for _ in $(seq "$runs"); do
    { time "$tool" convert "$2" "$3" "$4" >/dev/null 2>&1; } 2> "$work/t"
    read -r e u s < "$work/t"; ow+=("$e"); oc+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
    { time ffmpeg -nostdin -hide_banner -v error -i "$2" -frames:v 1 \
        -vf "$(ffmpeg_filter "$3" "$4")" -f md5 - >/dev/null 2>&1; } 2> "$work/t"
    read -r e u s < "$work/t"; fw+=("$e"); fc+=("$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')")
  done
  med() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
  awk -v l="$1" -v a="$(med "${ow[@]}")" -v b="$(med "${fw[@]}")" -v c="$(med "${oc[@]}")" -v d="$(med "${fc[@]}")" \
    'BEGIN { printf "%-38s wall: ours %5.0f ms, ffmpeg %5.0f ms, ratio %.2f | cpu: ours %5.0f ms, ffmpeg %5.0f ms, ratio %.2f\n", l, a * 1000, b * 1000, a / b, c * 1000, d * 1000, c / d }'
}

# Peak resident memory of one run; ours reports its own, ffmpeg's needs GNU time.
peak_ffmpeg() { # in w h
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%M" -o "$work/rss" ffmpeg -nostdin -hide_banner -v error -i "$1" -frames:v 1 \
      -vf "$(ffmpeg_filter "$2" "$3")" -f md5 - >/dev/null
    echo "$(( $(cat "$work/rss") / 1024 )) MB"
  else
    echo "unknown (GNU time not installed)"
  fi
}

echo "machine: $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
"$tool" make-photo "$work/12mp.jpg" 4000 3000
"$tool" make-photo "$work/24mp.jpg" 6000 4000
"$tool" make-checker "$work/checker.png" 4000 3000
"$tool" make-checker "$work/checker.jpg" 4000 3000
ls -l "$work" | awk 'NR > 1 { printf "  %-14s %9d bytes\n", $9, $5 }'

echo "== whole conversion, median of $runs runs each (process start included)"
side_by_side "12 MP JPEG -> 1920x1080" "$work/12mp.jpg" 1920 1080
side_by_side "24 MP JPEG -> 3840x2160" "$work/24mp.jpg" 3840 2160
side_by_side "12 MP PNG checkerboard -> 1920x1080" "$work/checker.png" 1920 1080

echo "== in-process (no start-up), mean of 5"
echo "  12 MP JPEG -> 1920x1080: $("$tool" convert "$work/12mp.jpg" 1920 1080 5)"
echo "  24 MP JPEG -> 3840x2160: $("$tool" convert "$work/24mp.jpg" 3840 2160 5)"

echo "== peak memory"
echo "  ours   24 MP JPEG -> 3840x2160: $("$tool" convert "$work/24mp.jpg" 3840 2160)"
echo "  ffmpeg 24 MP JPEG -> 3840x2160: $(peak_ffmpeg "$work/24mp.jpg" 3840 2160)"
echo "  ours   12 MP JPEG -> 1920x1080: $("$tool" convert "$work/12mp.jpg" 1920 1080)"

echo "== checkerboard 4000x3000 (one-pixel squares) -> 1920x1080"
echo "  PNG:  $("$tool" spread "$work/checker.png" 1920 1080)"
echo "  JPEG: $("$tool" spread "$work/checker.jpg" 1920 1080)"
