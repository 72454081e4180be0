#!/usr/bin/env bash
# Sets up the machine, builds the program and the local back end, starts the back end with demo
# data on http://localhost:8787 and the program pointed at it, and stops the back end when the
# program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVEL_API_BASE_URL=http://localhost:8787 -DTAVEL_BUILD_TESTS=OFF -DTAVEL_BUILD_BENCHMARKS=OFF
cmake --build build-demo --target orvin-tavel tavel-devserver

build-demo/devserver/tavel-devserver --port 8787 --demo &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
for _ in $(seq 50); do
  curl -sf http://localhost:8787/health >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { echo "the local back end did not start" >&2; exit 1; }
  sleep 0.1
done
build-demo/src/orvin-tavel
