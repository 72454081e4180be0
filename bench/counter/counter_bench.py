#!/usr/bin/env python3
"""The counter at full speed, measured through the window system.

Runs the real program under Xvfb against the local back end with demo data and drives it with
xdotool as a scanner (a burst of keys ending with Enter) and a cashier would:

1. latency: single scans of different products; for each, the time from the scan's last key
   (its Enter) to the first frame swap that shows the new cart line;
2. burst: 50 different scans at 10 per second; the cart must end with 50 lines of one unit each
   (none lost, none doubled);
3. keyboard sale: five scans, the walk-in's name and phone, F12, Enter, and F9 for the receipt,
   which the "PDF file" printer writes as a PDF; keys counted, time from the first scan to the
   finished PDF;
4. the same sale on a counter that prints each paid sale's receipt at once (the preference
   written into the device settings before the program starts, as a cashier's tick leaves it).

The program logs the frame swaps (TAVEL_LOG_CART_FRAMES) with CLOCK_MONOTONIC timestamps, which
is the clock of time.monotonic() here. Needs Xvfb and xdotool; standard library only.

    python3 bench/counter/counter_bench.py --build build [--out /tmp/counter-bench]

The build must be configured with -DTAVEL_API_BASE_URL=http://localhost:PORT; the local back end
is started on that port.
"""

import argparse
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

EMAIL = "owner@sharmastore.in"
PASSWORD = "Sharma@Owner1"
NICE = ["nice", "-n", "-10"] if os.geteuid() == 0 else []
FRAME = re.compile(r"^cart-frame (\d+) lines=(\d+) units=(\d+) key=(\d+) xtime=(\d+)")


class Frames:
    """The cart-frame lines of the program's standard error, as they come."""

    def __init__(self, stream, log_path):
        # (seconds, lines, units, seconds the last key reached the program, its X server time)
        self.frames = []
        self.cond = threading.Condition()
        self.log = open(log_path, "w", encoding="utf-8")
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace")
            self.log.write(line)
            m = FRAME.match(line)
            if m:
                with self.cond:
                    self.frames.append((int(m.group(1)) / 1e6, int(m.group(2)), int(m.group(3)),
                                        int(m.group(4)) / 1e6, int(m.group(5)) / 1e3))
                    self.cond.notify_all()
        self.log.flush()

    def mark(self):
        with self.cond:
            return len(self.frames)

    def wait_for(self, since, lines, timeout=10.0):
        """The first frame after index `since` showing `lines` cart lines, or None."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for frame in self.frames[since:]:
                    if frame[1] == lines:
                        return frame
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def last(self):
        with self.cond:
            return self.frames[-1] if self.frames else None


class Keys:
    """xdotool on one display, counting what a cashier presses."""

    def __init__(self, env):
        self.env = env
        self.count = {}

    def run(self, *args):
        # A scanner's keys come at the pace of its hardware, whatever else the machine does; on
        # a shared machine xdotool left at normal priority can stall mid-burst for longer than
        # the 50 ms a scan allows between keys. Raised priority needs root; else it is skipped.
        subprocess.run([*NICE, "xdotool", *args], env=self.env, check=True)

    def scan(self, code):
        # A scanner types far faster than the listener's 50 ms gap and ends with Enter. One
        # xdotool run, so no process start falls between the digits and the Enter.
        self.run("key", "--delay", "4", *list(code), "Return")
        self.count["scans"] = self.count.get("scans", 0) + 1

    def type(self, text, what):
        # A person's pace: keys closer than 50 ms apart would read as a scanner's burst.
        self.run("type", "--delay", "120", text)
        self.count[what] = self.count.get(what, 0) + len(text)

    def key(self, name, what=None, times=1):
        for _ in range(times):
            self.run("key", name)
        what = what or name
        self.count[what] = self.count.get(what, 0) + times


SNAPSHOTS = "/tmp/counter-bench"


def snapshot(env, name):
    """The screen as an X window dump, when xwd is there (to see what went wrong)."""
    if shutil.which("xwd"):
        with open(os.path.join(SNAPSHOTS, name + ".xwd"), "wb") as out:
            subprocess.run(["xwd", "-root", "-silent"], env=env, stdout=out, check=False)


def api(port, path, token=None, body=None):
    request = urllib.request.Request(f"http://localhost:{port}{path}")
    if token:
        request.add_header("Authorization", f"Bearer {token}")
    if body is not None:
        request.add_header("Content-Type", "application/json")
        request.data = json.dumps(body).encode()
    with urllib.request.urlopen(request, timeout=120) as answer:
        return json.load(answer)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        [*NICE, "Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        display += chunk
    os.close(read)
    return xvfb, ":" + display.decode().strip()


def start_program(build, env, log_path):
    program = subprocess.Popen([os.path.join(build, "src", "orvin-tavel")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return program, Frames(program.stderr, log_path)


def sign_in(keys, frames, probe):
    time.sleep(8)
    keys.run("type", "--delay", "40", EMAIL)
    keys.run("key", "Tab")
    keys.run("type", "--delay", "40", PASSWORD)
    keys.run("key", "Return")
    time.sleep(6)
    # The point of sale is up once a scan reaches its cart.
    for _ in range(4):
        since = frames.mark()
        keys.run("key", "--delay", "4", *list(probe), "Return")
        if frames.wait_for(since, 1, timeout=20):
            break
        # Not up yet, or the burst was split and opened the quick product form.
        keys.run("key", "Escape")
        time.sleep(1)
        keys.run("key", "Escape")
    else:
        snapshot(keys.env, "no-point-of-sale")
        raise SystemExit("the point of sale did not show a scanned product")
    clear_cart(keys, frames, 1)


def clear_cart(keys, frames, lines):
    """Esc, then Enter to confirm; again when the first Esc only emptied the search field or
    closed a dialog."""
    for _ in range(4):
        since = frames.mark()
        keys.run("key", "Escape")
        if lines > 1:
            time.sleep(0.5)
            keys.run("key", "Return")  # the confirmation of a clear
        if frames.wait_for(since, 0, timeout=4):
            time.sleep(0.5)
            return
        lines = frames.last()[1]
    snapshot(keys.env, "cart-not-cleared")
    raise SystemExit("the cart did not clear")


def keyboard_sale(keys, frames, codes, pdf_dir, receipt_key):
    """Five scans, walk-in name and phone, F12, Enter (and the receipt key): keys and time."""
    keys.count = {}
    before = set(glob.glob(os.path.join(pdf_dir, "*.pdf")))
    since = frames.mark()
    start = time.monotonic()
    for code in codes[:5]:
        keys.scan(code)
        time.sleep(0.15)
    spare = list(codes[5:])
    while not frames.wait_for(since, 5, timeout=4):
        # A burst split by a late key: close the quick form it opened and scan another product.
        if not spare:
            raise SystemExit("the five scans did not all reach the cart")
        print(f"a scan did not reach the cart; cart at {frames.last()[1]} lines", file=sys.stderr)
        keys.run("key", "Escape")
        time.sleep(1)
        keys.count["rescans"] = keys.count.get("rescans", 0) + 1
        keys.scan(spare.pop(0))
    # F12 with no walk-in named puts the keyboard in "Customer name *"; the name, Tab, the phone,
    # and F12 again opens the checkout.
    keys.key("F12", "customer")
    time.sleep(0.3)
    keys.type("Ravi Kumar", "customer")
    keys.key("Tab", "customer")
    keys.type("9876543210", "customer")
    keys.key("F12")
    time.sleep(0.8)
    keys.key("Return")
    if receipt_key:
        time.sleep(1.5)  # the receipt dialog opens once the back end took the sale
        keys.key(receipt_key)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        made = set(glob.glob(os.path.join(pdf_dir, "*.pdf"))) - before
        if made:
            done = time.monotonic()
            cleared = frames.wait_for(since, 0, timeout=10)
            return sorted(made)[0], done - start, keys.count, cleared is not None
        time.sleep(0.005)
    snapshot(keys.env, "no-pdf")
    raise SystemExit("no PDF receipt was written")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", default="/tmp/counter-bench")
    parser.add_argument("--latency-scans", type=int, default=20)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is needed")
    build = os.path.abspath(args.build)
    cache = open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8").read()
    base = re.search(r"^TAVEL_API_BASE_URL:\w+=(.*)$", cache, re.M).group(1)
    m = re.match(r"http://localhost:(\d+)/?$", base)
    if not m:
        raise SystemExit(f"the build talks to {base}; configure it with "
                         "-DTAVEL_API_BASE_URL=http://localhost:PORT")
    port = int(m.group(1))
    os.makedirs(args.out, exist_ok=True)
    global SNAPSHOTS
    SNAPSHOTS = args.out
    home = tempfile.mkdtemp(prefix="counter-bench-")
    pdf_dir = os.path.join(args.out, "receipts")
    shutil.rmtree(pdf_dir, ignore_errors=True)

    server = subprocess.Popen(
        [os.path.join(build, "devserver", "tavel-devserver"), "--demo", "--demo-products", "300",
         "--port", str(port), "--db", os.path.join(home, "shop.db"), "--quiet"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xvfb, display = start_xvfb()
    program = None
    try:
        for _ in range(120):
            try:
                token = api(port, "/api/auth/login", body={"email": EMAIL, "password": PASSWORD})["token"]
                break
            except OSError:
                time.sleep(0.5)
        else:
            raise SystemExit("the local back end did not answer")
        products = api(port, "/api/products?is_active=true", token)["products"]
        codes = [p["barcode"] for p in products
                 if str(p.get("barcode") or "").isdigit() and float(p.get("current_stock") or 0) >= 5]
        codes = list(dict.fromkeys(codes))
        need = 1 + args.latency_scans + 50 + 20
        if len(codes) < need:
            raise SystemExit(f"only {len(codes)} products with a barcode and stock; {need} needed")
        probe, codes = codes[0], codes[1:]
        latency_codes, codes = codes[:args.latency_scans], codes[args.latency_scans:]
        burst_codes, codes = codes[:50], codes[50:]
        sale_codes, sale_codes_2 = codes[:10], codes[10:20]

        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"),
                   DBUS_SESSION_BUS_ADDRESS="disabled:",
                   TAVEL_LOG_CART_FRAMES="1", TAVEL_PDF_PRINTER=pdf_dir)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        keys = Keys(env)
        program, frames = start_program(build, env, os.path.join(args.out, "program.log"))
        sign_in(keys, frames, probe)

        # 1. One scan at a time.
        latencies = []
        missed = 0
        for code in latency_codes:
            since = frames.mark()
            lines = frames.last()[1]
            keys.scan(code)
            frame = frames.wait_for(since, lines + 1)
            if not frame:
                missed += 1
                print(f"scan of {code} did not reach the cart; last frame {frames.last()}",
                      file=sys.stderr)
                snapshot(env, f"missed-{code}")
                # A burst broken by a late key reads as a shorter code nobody knows, which opens
                # the quick product form: close it and go on.
                time.sleep(2)
                keys.run("key", "Escape")
                time.sleep(0.5)
                continue
            # From the X server's stamp on the Enter (when xdotool put it in), and from the
            # moment the program read it.
            latencies.append(((frame[0] - frame[4]) * 1000, (frame[0] - frame[3]) * 1000))
            time.sleep(0.3)
        clear_cart(keys, frames, frames.last()[1])

        sent = [x for x, _ in latencies]
        read = [r for _, r in latencies]
        print(f"scan to cart frame, {len(latencies)} scans, from the Enter's X time stamp: "
              f"median {statistics.median(sent):.1f} ms, worst {max(sent):.1f} ms; "
              f"from the program reading it: median {statistics.median(read):.1f} ms, "
              f"worst {max(read):.1f} ms; {missed} of {len(latency_codes)} scans missed",
              flush=True)

        # 2. Fifty different scans at ten a second.
        since = frames.mark()
        start = time.monotonic()
        for i, code in enumerate(burst_codes):
            wait = start + i * 0.1 - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            keys.scan(code)
        burst_seconds = time.monotonic() - start
        frames.wait_for(since, 50, timeout=15)
        time.sleep(2)
        last = frames.last()
        burst_frames = frames.frames[since:]
        doubled = any(frame[2] != frame[1] for frame in burst_frames)
        lost = 50 - last[1]
        print(f"burst: 50 scans sent in {burst_seconds:.2f} s; cart shows {last[1]} lines, "
              f"{last[2]} units; lost {lost}, doubled {'yes' if doubled else 'none'}", flush=True)
        clear_cart(keys, frames, last[1])

        # 3. A five-item cash sale by keyboard, the receipt on F9.
        pdf, seconds, counted, cleared = keyboard_sale(keys, frames, sale_codes, pdf_dir, "F9")
        program.terminate()
        program.wait(timeout=20)

        # 4. The same on a counter that prints at once.
        confs = [path for path in glob.glob(os.path.join(env["XDG_CONFIG_HOME"], "**", "*.conf"),
                                             recursive=True)
                 if "printer_thermal" in open(path, encoding="utf-8").read()]
        if not confs:
            raise SystemExit("the program kept no device settings")
        text = open(confs[0], encoding="utf-8").read()
        text = re.sub(r"^after_sale=.*\n", "", text, flags=re.M)
        text = text.replace("[counter]\n", "[counter]\nafter_sale=print\n")
        open(confs[0], "w", encoding="utf-8").write(text)
        program, frames = start_program(build, env, os.path.join(args.out, "program-2.log"))
        keys = Keys(env)
        sign_in(keys, frames, probe)
        pdf2, seconds2, counted2, cleared2 = keyboard_sale(keys, frames, sale_codes_2, pdf_dir, None)

        for label, path, secs, count, clear in (("F9 in the receipt dialog", pdf, seconds, counted, cleared),
                                                ("printed at once", pdf2, seconds2, counted2, cleared2)):
            other = sum(v for k, v in count.items() if k not in ("scans", "rescans"))
            print(f"keyboard sale ({label}): first scan to PDF {secs:.2f} s; keys {count}; "
                  f"{count.get('scans', 0)} scans + {other} keys; "
                  f"cart empty afterwards: {'yes' if clear else 'no'}; {path}", flush=True)
        if lost or doubled:
            return 1
        return 0
    finally:
        for process in (program, server, xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
