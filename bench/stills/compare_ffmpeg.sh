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
ffmpeg_still() { # in w h
  ffmpeg -nostdin -hide_banner -v error -i "$1" -frames:v 1 -vf "$(ffmpeg_filter "$2" "$3")" -f md5 -
}

# Median wall time in ms of RUNS alternating runs of both commands.
side_by_side() { # label in w h
  local ours=() theirs=() t0 t1
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); "$tool" convert "$2" "$3" "$4" >/dev/null; t1=$(date +%s%N)
    ours+=($(( (t1 - t0) / 1000000 )))
    t0=$(date +%s%N); ffmpeg_still "$2" "$3" "$4" >/dev/null; t1=$(date +%s%N)
    theirs+=($(( (t1 - t0) / 1000000 )))
  done
  local mo mf
  mo=$(printf '%s\n' "${ours[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  mf=$(printf '%s\n' "${theirs[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  awk -v l="$1" -v o="$mo" -v f="$mf" 'BEGIN { printf "%-40s ours %5d ms   ffmpeg %5d ms   ratio %.2f\n", l, o, f, o / f }'
}

peak() { # label command...
  local label=$1; shift
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
  printf '%-40s peak RSS %d MB\n' "$label" $(( $(cat "$work/rss") / 1024 ))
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
peak "ours 24 MP JPEG -> 3840x2160" "$tool" convert "$work/24mp.jpg" 3840 2160
peak "ffmpeg 24 MP JPEG -> 3840x2160" ffmpeg -nostdin -hide_banner -v error -i "$work/24mp.jpg" \
  -frames:v 1 -vf "$(ffmpeg_filter 3840 2160)" -f md5 -
peak "ours 12 MP JPEG -> 1920x1080" "$tool" convert "$work/12mp.jpg" 1920 1080

echo "== checkerboard 4000x3000 (one-pixel squares) -> 1920x1080"
echo "  PNG:  $("$tool" spread "$work/checker.png" 1920 1080)"
echo "  JPEG: $("$tool" spread "$work/checker.jpg" 1920 1080)"
