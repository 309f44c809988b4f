#!/usr/bin/env bash
# Runs the receive-path fuzzer for the given number of seconds (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-30}"
if [ ! -x build-asan/fuzz/fuzz_receive ]; then
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DORVELLA_CORE_ONLY=ON -DORVELLA_SANITIZE=ON -DORVELLA_FUZZ=ON >/dev/null
  cmake --build build-asan -j2 --target fuzz_receive
fi
mkdir -p build-asan/fuzz-corpus
build-asan/fuzz/fuzz_receive -max_total_time="$secs" -max_len=2048 -rss_limit_mb=1024 \
  -print_final_stats=1 build-asan/fuzz-corpus fuzz/seeds
