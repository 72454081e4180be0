#!/usr/bin/env bash
# Draws the application icons in src/icons/ from the logo mark. Run after changing the mark:
#   tools/make-icons.sh build
set -euo pipefail
build=${1:-build}
out=$(cd "$(dirname "$0")/../src/icons" && pwd)
cmake --build "$build" --target tavel-screenshot
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 32 48 128 256 512; do
  QT_QPA_PLATFORM=offscreen "$build/tools/tavel-screenshot" --logo "$size" --out "$tmp/$size.png" 2>/dev/null
done
cp "$tmp/32.png" "$out/32x32.png"
cp "$tmp/128.png" "$out/128x128.png"
cp "$tmp/256.png" "$out/128x128@2x.png"
python3 - "$tmp" "$out" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
def png(size):
    return open(f"{tmp}/{size}.png", "rb").read()
# Windows icon: a directory of PNG images.
sizes = [16, 32, 48, 256]
data = [png(s) for s in sizes]
ico = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for s, d in zip(sizes, data):
    ico += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(d), offset)
    offset += len(d)
open(f"{out}/icon.ico", "wb").write(ico + b"".join(data))
# macOS icon: PNG entries ic07 (128), ic08 (256), ic09 (512).
body = b"".join(t + struct.pack(">I", 8 + len(png(s))) + png(s)
                for t, s in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512)))
open(f"{out}/icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
echo "icons written to $out"
