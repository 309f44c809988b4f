#!/usr/bin/env bash
# Coverage-guided fuzzing (libFuzzer, clang, AddressSanitizer + UBSan).
#   bash scripts/fuzz.sh [SECONDS] [TARGET]
# runs TARGET, or every target one after another, for SECONDS each (default 30) on one
# core. Targets: receive showfile cues hosttext selftest still remote osc. New inputs go to
# $BUILD/fuzz-corpus/<target>, crashes to $BUILD/fuzz-artifacts/<target>/; the seeds in
# fuzz/seeds/<target>/ and the kept corpus of earlier long runs in fuzz/corpus/<target>/
# are read every run and never written. BUILD defaults to build-asan (the sanitizer
# build of scripts/test.sh) and is configured and built here as needed. Extra libFuzzer
# flags can be given in FUZZ_FLAGS (e.g. FUZZ_FLAGS=-runs=1000000).
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-30}"
only="${2:-}"
build="${BUILD:-build-asan}"
all=(receive showfile cues hosttext selftest still remote osc)
if [ -n "$only" ]; then
  case " ${all[*]} " in
    *" $only "*) targets=("$only") ;;
    *) echo "unknown target '$only' (${all[*]})" >&2; exit 2 ;;
  esac
else
  targets=("${all[@]}")
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DORVELLA_CORE_ONLY=ON -DORVELLA_SANITIZE=ON -DORVELLA_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# Per target: the longest input, and the dictionary if there is one.
max_len() {
  case "$1" in
    receive) echo 2048 ;; showfile|cues) echo 8192 ;; hosttext) echo 256 ;;
    selftest) echo 1024 ;; still) echo 16384 ;; remote) echo 2048 ;; osc) echo 4200 ;;
  esac
}

for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  inputs=("fuzz/seeds/$t")
  [ -d "fuzz/corpus/$t" ] && inputs+=("fuzz/corpus/$t")
  echo "== fuzz_$t: $secs s"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$build/fuzz/fuzz_$t" -max_total_time="$secs" -max_len="$(max_len "$t")" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" "${dict[@]}" \
    ${FUZZ_FLAGS:-} "$corpus" "${inputs[@]}"
done
