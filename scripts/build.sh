#!/usr/bin/env bash
# Configures and builds into build/ (build/orvella, build/orvella-sim): everything, or
# only the targets named (bash scripts/build.sh orvella orvella-sim).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build build -j2 "${targets[@]}"
else
  cmake --build build -j2
fi
