#!/bin/bash
# Sells at the counter with the scanner and the keyboard alone, in the real program under a
# virtual X server: signs in, scans a demo barcode (xdotool types it at a scanner's pace), types
# the walk-in customer at a person's pace (F12 with no customer named puts the keyboard in the
# name field), opens checkout with F12, enters the amount received and confirms with Enter. Then
# the back end becomes unreachable (its fault mode drops every call): a second walk-in pays part
# of the bill, the sale is queued, and once the back end is back the queue replays it; the script
# checks that the customer's receivable shows the amount received. Pictures of each step go to
# OUT (default /tmp/keyboard-sale).
#
#   xvfb-run -a -s "-screen 0 1280x800x24" tools/keyboard-sale-demo.sh BUILD_DIR [OUT]
#
# BUILD_DIR must be configured with -DTAVEL_API_BASE_URL=http://localhost:8787. Needs xdotool,
# ImageMagick's import and curl.
set -euo pipefail
build=${1:?build directory}
out=${2:-/tmp/keyboard-sale}
mkdir -p "$out"
export QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$out/data" XDG_RUNTIME_DIR="$out/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$build/devserver/tavel-devserver" --port 8787 --db :memory: --demo --faults --quiet >/dev/null &
server=$!
trap 'kill $server ${app:-} 2>/dev/null || true' EXIT
sleep 1.5
token=$(curl -s -X POST localhost:8787/api/auth/login -H 'content-type: application/json' \
  -d '{"email":"owner@sharmastore.in","password":"Sharma@Owner1"}' |
  python3 -c 'import sys, json; print(json.load(sys.stdin)["token"])')
code=$(curl -s 'localhost:8787/api/products?is_active=true' -H "Authorization: Bearer $token" |
  python3 -c 'import sys, json
print(next(p["barcode"] for p in json.load(sys.stdin)["products"]
           if p["barcode"] and p["current_stock"] > 5))')

"$build/src/orvin-tavel" >"$out/program.log" 2>&1 &
app=$!
sleep 8
shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; }

xdotool type --delay 120 owner@sharmastore.in; xdotool key Tab
xdotool type --delay 120 'Sharma@Owner1'; xdotool key Return
shot 1-signed-in 4
xdotool type --delay 10 "$code"; xdotool key Return          # the scanner
shot 2-scanned
xdotool key F12                                              # no walk-in named: to "Customer name *"
sleep 0.5
xdotool type --delay 120 'Ravi Kumar'; xdotool key Tab
xdotool type --delay 120 '9876543210'
xdotool key F12
shot 3-checkout
xdotool key ctrl+a; xdotool type --delay 150 '10'             # part-paid
shot 4-part-paid 0.5
xdotool key Return
shot 5-receipt 3

# The back end stops answering; the counter goes on selling.
xdotool key Escape                                           # close the receipt: a fresh sale
curl -s -X POST localhost:8787/__faults -d '{"path":"*","mode":"drop_before"}' >/dev/null
sleep 4
xdotool type --delay 10 "$code"; xdotool key Return
sleep 1
xdotool key F12
sleep 0.5
xdotool type --delay 120 'Meena Joshi'; xdotool key Tab
xdotool type --delay 120 '9822012345'
xdotool key F12
sleep 1
xdotool key ctrl+a; xdotool type --delay 150 '20'
shot 6-offline-part-paid 0.5
xdotool key Return
shot 7-queued 2

# Back again: the next sync run sends the queued sale with the money received.
curl -s -X DELETE localhost:8787/__faults >/dev/null
receivable=""
for _ in $(seq 1 60); do
  receivable=$(curl -s localhost:8787/api/v1/payments/receivables -H "Authorization: Bearer $token" |
    python3 -c 'import sys, json
rows = [r for r in json.load(sys.stdin)["data"] if r.get("customer_name") == "Meena Joshi"]
print("%.2f paid, %.2f due" % (float(rows[0]["amount_paid"]), float(rows[0]["balance_due"]))
      if rows else "")')
  [ -n "$receivable" ] && break
  sleep 1
done
shot 8-replayed 1
echo "Meena Joshi's receivable: ${receivable:-none}"
case "$receivable" in
  "20.00 paid, "*) ;;
  *) echo "the amount received offline did not reach the receivable" >&2; exit 1 ;;
esac
echo "pictures in $out"
