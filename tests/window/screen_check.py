#!/usr/bin/env python3
"""Checks pixels of a window screenshot against expected colours: the
window tests call failed_checks(); by hand:

usage: screen_check.py SHOT WIDTH HEIGHT SCALE OFFSET_X OFFSET_Y CHECK...

SHOT holds raw 8-bit RGB bytes, WIDTH x HEIGHT window pixels (ImageMagick's
`import -depth 8 rgb:SHOT`). The 640 x 480 screen lies in the window at
SCALE window pixels per screen pixel, starting at (OFFSET_X, OFFSET_Y).

Each CHECK is "LABEL|AREA OP R,G,B":
  AREA  X,Y or X1,Y1-X2,Y2 (inclusive) in screen pixels; with a leading
        "win:" the numbers are window pixels instead
  OP    "="  every window pixel of the area has that colour
        "!=" at least one window pixel of the area has another colour
Prints one line per failed check and exits 1 if any failed.
"""
import re
import sys

CHECK = re.compile(r"^(?P<label>[^|]*)\|(?P<win>win:)?(?P<x1>-?\d+),(?P<y1>-?\d+)"
                   r"(?:-(?P<x2>-?\d+),(?P<y2>-?\d+))?(?P<op>!?=)(?P<r>\d+),(?P<g>\d+),(?P<b>\d+)$")


def window_area(m, scale, ox, oy):
    x1, y1 = int(m["x1"]), int(m["y1"])
    x2 = int(m["x2"]) if m["x2"] is not None else x1
    y2 = int(m["y2"]) if m["y2"] is not None else y1
    if m["win"]:
        return x1, y1, x2, y2
    return ox + x1 * scale, oy + y1 * scale, ox + (x2 + 1) * scale - 1, oy + (y2 + 1) * scale - 1


def failed_checks(data, width, height, scale, ox, oy, checks):
    """One message per check of `checks` that the screenshot bytes `data`
    fail; raises ValueError on a check that cannot be read."""
    if len(data) != width * height * 3:
        return [f"the screenshot has {len(data)} bytes, expected {width}x{height}x3 = {width * height * 3}"]
    messages = []
    for text in checks:
        m = CHECK.match(text)
        if not m:
            raise ValueError(f"bad check: {text!r}")
        want = (int(m["r"]), int(m["g"]), int(m["b"]))
        wx1, wy1, wx2, wy2 = window_area(m, scale, ox, oy)
        if wx1 < 0 or wy1 < 0 or wx2 >= width or wy2 >= height or wx1 > wx2 or wy1 > wy2:
            messages.append(f"{m['label']}: area {text.split('|', 1)[1]} is window pixels "
                            f"({wx1},{wy1})-({wx2},{wy2}), outside the {width}x{height} window")
            continue
        want_bytes = bytes(want)
        total = (wx2 - wx1 + 1) * (wy2 - wy1 + 1)
        wrong = 0
        first = None
        seen = {}
        for y in range(wy1, wy2 + 1):
            row = data[(y * width + wx1) * 3:(y * width + wx2 + 1) * 3]
            if row == want_bytes * (wx2 - wx1 + 1):
                continue
            for i in range(0, len(row), 3):
                px = row[i:i + 3]
                if px != want_bytes:
                    wrong += 1
                    colour = tuple(px)
                    seen[colour] = seen.get(colour, 0) + 1
                    if first is None:
                        first = (wx1 + i // 3, y, colour)
        where = f"window ({wx1},{wy1})-({wx2},{wy2})"
        if m["op"] == "=" and wrong:
            common = ", ".join(f"{c} x{n}" for c, n in sorted(seen.items(), key=lambda kv: -kv[1])[:3])
            messages.append(f"{m['label']}: {wrong} of {total} pixels of {where} are not {want}; "
                            f"first at window ({first[0]},{first[1]}) is {first[2]}; colours seen: {common}")
        elif m["op"] == "!=" and not wrong:
            messages.append(f"{m['label']}: all {total} pixels of {where} are {want}")
    return messages


def main(argv):
    if len(argv) < 8:
        sys.stderr.write(__doc__)
        return 2
    width, height, scale, ox, oy = (int(a) for a in argv[2:7])
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        messages = failed_checks(data, width, height, scale, ox, oy, argv[7:])
    except ValueError as e:
        print(e)
        return 2
    for message in messages:
        print(message)
    return 1 if messages else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
