#!/usr/bin/env bash
# Everything CI does: packages, build, all test suites, the link core once more under
# AddressSanitizer + UBSan, and a short fuzzing run of every parser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j2)
# Two minutes of the endurance run: the window against the simulator under every fault
# at once (restarts, loss, a faulty cue server), every fire and upload checked.
build/bench/soak/bench_soak --minutes 2

# Link core under sanitizers (clang, separate folder); with it the fuzz targets and the
# parsers they need (show file, cue answers, stills, self-test arguments, control
# interface requests), not the UI.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVELLA_CORE_ONLY=ON -DORVELLA_SANITIZE=ON -DORVELLA_FUZZ=ON >/dev/null
cmake --build build-asan -j2
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)

# 20 s of coverage-guided fuzzing per target (seven targets, one after another).
bash scripts/fuzz.sh 20
