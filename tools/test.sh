#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
# Batched library sources and line tables only: a cold build costs far less, and failures still
# give file and line (docs/performance.md, "Build and CI").
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEL_UNITY_BUILD=ON -DTAVEL_LINE_TABLES_ONLY=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2
