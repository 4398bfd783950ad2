#!/bin/sh
# The whole tamsel-blk process against ImageMagick's convert, side by side in
# one run: each makes the same 240 x 30 PNG, tamsel-blk from the block file,
# convert from the same picture as a PPM (the simplest input it reads).
# Aim: tamsel-blk under half of convert's time. Uses hyperfine when it is
# installed, otherwise a loop of timed runs.
# usage: bench/blk_process_bench.sh BUILD [RUNS]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-200}
blk="$build/tamsel-blk"
[ -x "$blk" ] || { echo "blk bench: $blk is missing; build it first" >&2; exit 1; }
[ -x "$build/make_sample_blocks" ] || { echo "blk bench: $build/make_sample_blocks is missing" >&2; exit 1; }

# Debian's convert is an alternatives link to convert-im6.q16; naming the real
# program keeps any stand-in that runs in front of it out of the figures.
convert=""
for name in convert-im6.q16 magick convert; do
    if command -v "$name" >/dev/null 2>&1; then convert=$(command -v "$name"); break; fi
done
[ -n "$convert" ] || { echo "blk bench: ImageMagick's convert is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/tamsel-blk-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/make_sample_blocks" SAMPLE.BLK
"$blk" export SAMPLE.BLK -o sample.png
"$convert" sample.png -depth 8 sample.ppm

echo "whole process, one 240 x 30 PNG each ($work, $("$convert" -version | head -n 1 | cut -d' ' -f2-3)):"
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --shell=none --warmup 10 --runs "$runs" --style basic --export-json times.json \
        -n "tamsel-blk export" "$blk export SAMPLE.BLK -o out-blk.png" \
        -n "convert" "$convert sample.ppm PNG8:out-convert.png"
    python3 - times.json <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
blk, im = r["tamsel-blk export"]["mean"], r["convert"]["mean"]
print(f"tamsel-blk export {blk * 1e3:.2f} ms, convert {im * 1e3:.2f} ms: {blk / im:.0%} of convert's time"
      f" (aim: under 50%: {'met' if blk < im / 2 else 'MISSED'})")
PY
else
    time_runs() {
        start=$(date +%s%N)
        i=0
        while [ $i -lt "$runs" ]; do "$@" >/dev/null; i=$((i + 1)); done
        echo $(( ($(date +%s%N) - start) / runs / 1000 ))
    }
    blk_us=$(time_runs "$blk" export SAMPLE.BLK -o out-blk.png)
    im_us=$(time_runs "$convert" sample.ppm PNG8:out-convert.png)
    echo "tamsel-blk export ${blk_us} us, convert ${im_us} us a run (mean of $runs; hyperfine gives spreads)"
    [ $((blk_us * 2)) -lt "$im_us" ] && echo "aim (under half of convert's time): met" || echo "aim (under half of convert's time): MISSED"
fi

# A full board (every place holding a block) drawn by tamsel-blk board as a
# whole process; aim: under 5 ms a run.
for row in 1 2 3 4 5 6 7 8 9 10; do
    printf '%s\n' "$(echo 12345678123456781234 | cut -c"$row"-"$((row + 9))")"
done > SAMPLE.BRD
echo "whole process, tamsel-blk board of a full board (300 x 300 PNG):"
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --shell=none --warmup 10 --runs "$runs" --style basic --export-json board.json \
        -n "tamsel-blk board" "$blk board SAMPLE.BLK -o out-board.png"
    python3 - board.json <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
times = sorted(r["times"])
p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
print(f"tamsel-blk board {r['mean'] * 1e3:.2f} ms mean, p99 {p99 * 1e3:.2f} ms"
      f" (aim: under 5 ms: {'met' if r['mean'] < 0.005 else 'MISSED'})")
PY
else
    board_us=$(time_runs "$blk" board SAMPLE.BLK -o out-board.png)
    echo "tamsel-blk board ${board_us} us a run (mean of $runs)"
    [ "$board_us" -lt 5000 ] && echo "aim (under 5 ms): met" || echo "aim (under 5 ms): MISSED"
fi
