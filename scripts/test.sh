#!/usr/bin/env bash
# Everything CI does: packages, build, all test suites, the link core once more under
# AddressSanitizer + UBSan, and a short fuzzing run of the receive path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j2)

# Link core under sanitizers (clang, separate folder).
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVELLA_CORE_ONLY=ON -DORVELLA_SANITIZE=ON -DORVELLA_FUZZ=ON >/dev/null
cmake --build build-asan -j2
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)

# About 30 s of coverage-guided fuzzing of datagram handling and block parsing.
bash scripts/fuzz.sh 30
