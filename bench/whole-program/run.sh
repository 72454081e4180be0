#!/usr/bin/env bash
# The whole program at a large shop's size: the local back end seeded with N products (100,000
# by default), the real program started under a virtual X server, signed in (it opens at the
# point of sale), the search typed, then
#   - the time from the program's start until its products arrived and until the first search
#     result showed (the program writes both lines when TAVEL_TRACE_SEARCH is set), and
#   - its proportional set size (PSS) and resident size from /proc/PID/smaps_rollup, at the
#     sign-in form and once the results are shown.
#
# The program talks to the back end whose address it was built with, so it needs a build
# configured for the local one:
#   cmake -S . -B build-whole -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     -DTAVEL_API_BASE_URL=http://localhost:8787 -DTAVEL_BUILD_TESTS=OFF -DTAVEL_BUILD_BENCHMARKS=OFF
#   cmake --build build-whole -j2 --target orvin-tavel tavel-devserver
#   bench/whole-program/run.sh build-whole [products] [search text]
#
# Needs Xvfb and xdotool. The back end's database is kept in /tmp between runs (seeding 100,000
# products takes a while); delete it to seed again.
set -euo pipefail

build=${1:?usage: run.sh BUILD_DIR [PRODUCTS] [SEARCH]}
products=${2:-100000}
search=${3:-basmati}
port=${TAVEL_BENCH_PORT:-8787}
account=${TAVEL_BENCH_ACCOUNT:-owner@sharmastore.in}
password=${TAVEL_BENCH_PASSWORD:-Sharma@Owner1}
db=${TAVEL_BENCH_DB:-/tmp/tavel-whole-$products.db}
work=$(mktemp -d)
server= app= xvfb=

cleanup() {
  for pid in $app $server $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# waits (up to $2 seconds) until the file $1 has a line matching $3
wait_for_line() {
  for _ in $(seq $(($2 * 10))); do
    grep -q "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$3' in $1" >&2
  return 1
}

"$build/devserver/tavel-devserver" --demo-products "$products" --port "$port" --db "$db" --quiet \
  >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 3000); do
  curl -sf "http://localhost:$port/health" >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

started=$(date +%s%N)
TAVEL_TRACE_SEARCH=1 QT_QPA_PLATFORM=xcb "$build/src/orvin-tavel" >"$work/app.log" 2>&1 &
app=$!

# The sign-in form takes the keyboard as soon as it shows.
window=
for _ in $(seq 300); do
  # The main window (a splash shows first).
  for candidate in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    xdotool getwindowgeometry "$candidate" 2>/dev/null | grep -q "Geometry: 1280x800" &&
      window=$candidate && break
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the program showed no window" >&2; cat "$work/app.log" >&2; exit 1; }
sleep 3
# The program's own size, before any product is loaded.
signin_memory=$(grep -E "^(Rss|Pss|Pss_Anon|Pss_File|Pss_Shmem):" "/proc/$app/smaps_rollup")
# No window manager runs on the virtual server, so the form is clicked: the email field, the
# password field and "Sign In" sit at these places of the 1280x800 window.
xdotool mousemove --window "$window" 468 422 click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$account"
xdotool mousemove --window "$window" 468 497 click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$password"
signed_in=$(date +%s%N)
xdotool mousemove --window "$window" 468 553 click 1

wait_for_line "$work/app.log" 600 "tavel-trace: products"
sleep 1
xdotool type --delay 50 "$search"
wait_for_line "$work/app.log" 60 "tavel-trace: first-results"
sleep 2

echo "products listed: $products (search: \"$search\")"
echo "sign-in clicked at $(((signed_in - started) / 1000000)) ms"
grep "tavel-trace:" "$work/app.log"
echo "at the sign-in form:"
echo "$signin_memory"
echo "with the products loaded and the results shown:"
grep -E "^(Rss|Pss|Pss_Anon|Pss_File|Pss_Shmem):" "/proc/$app/smaps_rollup"
