#!/usr/bin/python3
"""Checks the pixels of the hicolor icons.

usage: check_icons.py HICOLOR_FOLDER SIZE...

For each size, HICOLOR_FOLDER/NxN/apps/tamsel.png must be an N x N RGBA
picture whose drawn part (alpha above 0) is centred (equal margins on
opposite sides: the sizes are even, so nothing less is needed), leaves an
empty margin of at least 1/16 of the size (1 pixel at least) on every side,
is opaque throughout (no hole), shows every one of the 16 palette colours,
and keeps the swatch in the grid lines' own colour apart from the lines (a
swatch joined to them reads as a hole in the grid). Prints one line per icon; exits 1 on any failure.
"""
import struct
import sys
import zlib


def read_rgba(path):
    """The pixels of an 8-bit RGBA, non-interlaced PNG as rows of bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError(f"not 8-bit RGBA without interlace: {header}")
    raw = zlib.decompress(idat)
    stride, rows, previous = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, rows


def count_parts(rows, x1, y1, x2, y2, colour):
    """How many separate areas (4-connected) of `colour` the square holds."""
    seen, parts = set(), 0
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            if (x, y) in seen or bytes(rows[y][4 * x:4 * x + 3]) != colour:
                continue
            parts += 1
            todo = [(x, y)]
            seen.add((x, y))
            while todo:
                px, py = todo.pop()
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if (x1 <= nx <= x2 and y1 <= ny <= y2 and (nx, ny) not in seen
                            and bytes(rows[ny][4 * nx:4 * nx + 3]) == colour):
                        seen.add((nx, ny))
                        todo.append((nx, ny))
    return parts


def check(path, size):
    """The faults of one icon, as a list of texts (empty when it is right)."""
    width, height, rows = read_rgba(path)
    if (width, height) != (size, size):
        return [f"is {width} x {height}"]
    drawn = [(x, y) for y in range(size) for x in range(size) if rows[y][4 * x + 3] > 0]
    if not drawn:
        return ["is empty"]
    x1, x2 = min(x for x, _ in drawn), max(x for x, _ in drawn)
    y1, y2 = min(y for _, y in drawn), max(y for _, y in drawn)
    faults = []
    margins = {"left": x1, "right": size - 1 - x2, "top": y1, "bottom": size - 1 - y2}
    least = max(1, size // 16)
    for side, margin in margins.items():
        if margin < least:
            faults.append(f"{side} margin {margin} px, less than {least}")
    off_x, off_y = (x1 + x2 + 1) / 2 - size / 2, (y1 + y2 + 1) / 2 - size / 2
    if off_x or off_y:
        faults.append(f"centre off by ({off_x:+}, {off_y:+}) px")
    holes = sum(1 for y in range(y1, y2 + 1) for x in range(x1, x2 + 1) if rows[y][4 * x + 3] != 255)
    if holes:
        faults.append(f"{holes} pixels inside the drawn square are not opaque")
    colours = {bytes(rows[y][4 * x:4 * x + 3]) for x, y in drawn}
    if len(colours) < 16:
        faults.append(f"only {len(colours)} colours")
    # The grid's colour is that of its corner; its pixels fall apart into the
    # lines and, when the swatch of that colour stands apart, the swatch.
    line_colour = bytes(rows[y1][4 * x1:4 * x1 + 3])
    parts = count_parts(rows, x1, y1, x2, y2, line_colour)
    if parts < 2:
        faults.append("the swatch in the grid lines' colour is joined to the lines")
    print(f"  icon {size}x{size}: drawn ({x1},{y1})-({x2},{y2}), margins "
          + " ".join(f"{side} {m}" for side, m in margins.items())
          + f", centre off by ({off_x:+}, {off_y:+}) px, {len(colours)} colours, "
          f"{parts} separate areas in the lines' colour")
    return faults


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    failed = False
    for size in map(int, sys.argv[2:]):
        path = f"{sys.argv[1]}/{size}x{size}/apps/tamsel.png"
        try:
            faults = check(path, size)
        except (OSError, ValueError, zlib.error) as error:
            faults = [str(error)]
        for fault in faults:
            print(f"FAIL: icon {size}x{size} {fault}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
