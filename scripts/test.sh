#!/usr/bin/env bash
# Everything CI does: packages, the C++ layout, build, all test suites, the discovery once
# more with the other Bonjour backend, the link core once more under AddressSanitizer +
# UBSan, and a short fuzzing run of every parser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# The C++ layout (.clang-format): an unformatted file fails the run
# (bash scripts/format-check.sh --fix lays them out).
bash scripts/format-check.sh

bash scripts/build.sh
(cd build && ctest --output-on-failure -j2)

# The dns_sd.h Bonjour backend (here on Avahi's compatibility library; the native one on
# macOS and Windows): only the discovery and its suites, in a folder of their own.
cmake -S . -B build-dnssd -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVELLA_DISCOVERY_ONLY=ON -DORVELLA_BONJOUR=dnssd -DORVELLA_BENCH=OFF >/dev/null
cmake --build build-dnssd -j2
(cd build-dnssd && ctest --output-on-failure -j2)

# Two minutes of the endurance run: the window against the simulator under every fault
# at once (restarts, loss, a faulty cue server), every fire and upload checked.
build/bench/soak/bench_soak --minutes 2

# Link core under sanitizers (clang, separate folder); with it the fuzz targets and the
# parsers they need (show file, cue answers, stills, self-test arguments, control
# interface requests, OSC datagrams), not the UI.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVELLA_CORE_ONLY=ON -DORVELLA_SANITIZE=ON -DORVELLA_FUZZ=ON >/dev/null
cmake --build build-asan -j2
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)

# 20 s of coverage-guided fuzzing per target (eight targets, one after another).
bash scripts/fuzz.sh 20
