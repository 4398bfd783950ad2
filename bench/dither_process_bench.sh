#!/bin/sh
# Dithering on import as a whole process against ImageMagick, side by side in
# one run: tamsel-blk import --dither diffusion of a true-colour sheet of the
# eight blocks (240 x 30, the size export writes at scale 1) onto the
# start-up palette, and convert's -dither FloydSteinberg -remap of the same
# picture onto the same 16 colours. Aim: tamsel-blk at most half of
# convert's time. Uses hyperfine when it is installed, otherwise a loop of
# timed runs.
# usage: bench/dither_process_bench.sh BUILD [RUNS]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-200}
blk="$build/tamsel-blk"
[ -x "$blk" ] || { echo "dither bench: $blk is missing; build it first" >&2; exit 1; }

# Debian's convert is an alternatives link to convert-im6.q16; naming the real
# program keeps any stand-in that runs in front of it out of the figures.
convert=""
for name in convert-im6.q16 magick convert; do
    if command -v "$name" >/dev/null 2>&1; then convert=$(command -v "$name"); break; fi
done
[ -n "$convert" ] || { echo "dither bench: ImageMagick's convert is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/tamsel-dither-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The true-colour picture: smooth ramps of all three components, so that
# nearly every cell lies between entries and is dithered.
python3 - <<'PY'
import struct, zlib
width, height = 240, 30
rows = b""
for y in range(height):
    rows += b"\0" + bytes(v for x in range(width)
                          for v in (x * 255 // (width - 1), (y * 255 // (height - 1) + x) % 256, 255 - x // 2))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
open("picture.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
# The 16 colours for convert, as tamsel-blk writes the start-up palette.
"$blk" import picture.png -o start.BLK --dither diffusion 2>/dev/null
set --
for colour in $("$blk" palette start.BLK --format hex); do set -- "$@" "xc:$colour"; done
"$convert" -size 1x1 "$@" +append palette.png

echo "whole process, a 240 x 30 true-colour sheet dithered onto 16 colours ($work, $("$convert" -version | head -n 1 | cut -d' ' -f2-3)):"
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --shell=none --warmup 10 --runs "$runs" --style basic --export-json times.json \
        -n "tamsel-blk import --dither diffusion" "$blk import picture.png -o out.BLK --dither diffusion" \
        -n "convert -dither FloydSteinberg -remap" "$convert picture.png -dither FloydSteinberg -remap palette.png out.png"
    python3 - times.json <<'PY'
import json, sys
r = [x["mean"] for x in json.load(open(sys.argv[1]))["results"]]
blk, im = r[0], r[1]
print(f"tamsel-blk import --dither diffusion {blk * 1e3:.2f} ms, convert {im * 1e3:.2f} ms: {blk / im:.0%} of convert's time"
      f" (aim: at most 50%: {'met' if blk <= im / 2 else 'MISSED'})")
PY
else
    time_runs() {
        start=$(date +%s%N)
        i=0
        while [ $i -lt "$runs" ]; do "$@" >/dev/null 2>&1; i=$((i + 1)); done
        echo $(( ($(date +%s%N) - start) / runs / 1000 ))
    }
    blk_us=$(time_runs "$blk" import picture.png -o out.BLK --dither diffusion)
    im_us=$(time_runs "$convert" picture.png -dither FloydSteinberg -remap palette.png out.png)
    echo "tamsel-blk import --dither diffusion ${blk_us} us, convert ${im_us} us a run (mean of $runs; hyperfine gives spreads)"
    [ $((blk_us * 2)) -le "$im_us" ] && echo "aim (at most half of convert's time): met" || echo "aim (at most half of convert's time): MISSED"
fi
