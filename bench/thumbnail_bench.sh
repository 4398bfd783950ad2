#!/bin/sh
# tamsel-blk thumbnail as a file manager runs it, against gdk-pixbuf's own
# thumbnailer making the thumbnail of a PNG of the same picture, side by
# side in one run (hyperfine): both at 256 pixels (the desktop's "large"),
# tamsel-blk from the block file, gdk-pixbuf-thumbnailer from the 240 x 120
# sheet that tamsel-blk export --layout grid --scale 2 makes of it, which is
# the very picture the thumbnail is. Aims: tamsel-blk under 5 ms a file, and
# at most gdk-pixbuf-thumbnailer's time.
# usage: bench/thumbnail_bench.sh BUILD [RUNS]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-200}
blk="$build/tamsel-blk"
[ -x "$blk" ] || { echo "thumbnail bench: $blk is missing; build it first" >&2; exit 1; }
pixbuf=$(command -v gdk-pixbuf-thumbnailer) ||
    { echo "thumbnail bench: gdk-pixbuf-thumbnailer is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }
command -v hyperfine >/dev/null 2>&1 ||
    { echo "thumbnail bench: hyperfine is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/tamsel-thumbnail-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/make_sample_blocks" gnome-desktop-file-to-thumbnail.blk
"$blk" export gnome-desktop-file-to-thumbnail.blk --layout grid --scale 2 -o same-picture.png

echo "whole process, a 256-pixel thumbnail each ($work):"
hyperfine --shell=none --warmup 10 --runs "$runs" --style basic --export-json times.json \
    -n "tamsel-blk thumbnail" "$blk thumbnail -- gnome-desktop-file-to-thumbnail.blk out-blk.png 256" \
    -n "gdk-pixbuf-thumbnailer" "$pixbuf -s 256 same-picture.png out-pixbuf.png"
python3 - times.json <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
blk, pixbuf = r["tamsel-blk thumbnail"]["median"], r["gdk-pixbuf-thumbnailer"]["median"]
print(f"tamsel-blk thumbnail {blk * 1e3:.2f} ms (aim: under 5 ms: {'met' if blk < 0.005 else 'MISSED'}), "
      f"gdk-pixbuf-thumbnailer {pixbuf * 1e3:.2f} ms: {blk / pixbuf:.2f} x its time "
      f"(aim: at most 1.0 x: {'met' if blk <= pixbuf else 'MISSED'}); medians")
PY
