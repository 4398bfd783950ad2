#!/usr/bin/env python3
"""Writes and checks block files for the window tests (write() and
differences(); the same by hand from the command line).

A block file is 8 blocks of 30 x 30 cells, then 16 palette entries of red,
green and blue levels, every value a 16-bit little-endian word: cell
(block b, column c, row r) at b*1800 + c*60 + r*2, palette entry i at
14400 + 6i (red, green, blue). 14,496 bytes in all.

usage:
  block_file.py write FILE [B,C,R=COLOUR ...] [pal:I=R,G,B ...]
      every cell 0 except those given; the start-up palette except the
      entries given
  block_file.py check FILE [B,C,R=COLOUR ...] [pal:I=R,G,B ...]
      FILE must be exactly what `write` with the same arguments makes;
      prints each difference and exits 1 if there is any
"""
import struct
import sys

BLOCKS, CELLS, ENTRIES = 8, 30, 16
CELL_WORDS = BLOCKS * CELLS * CELLS
FILE_SIZE = (CELL_WORDS + ENTRIES * 3) * 2

START_PALETTE = [
    (0, 0, 0), (0, 0, 45), (0, 45, 0), (0, 45, 45),
    (45, 0, 0), (45, 0, 45), (45, 25, 0), (45, 45, 45),
    (25, 25, 25), (0, 0, 63), (0, 63, 0), (0, 63, 63),
    (63, 0, 0), (63, 0, 63), (63, 63, 0), (63, 63, 63),
]


def cell_word(b, c, r):
    return b * CELLS * CELLS + c * CELLS + r


def expected_words(args):
    words = [0] * CELL_WORDS + [level for entry in START_PALETTE for level in entry]
    for arg in args:
        where, value = arg.split("=")
        if where.startswith("pal:"):
            i = int(where[4:])
            words[CELL_WORDS + 3 * i:CELL_WORDS + 3 * i + 3] = [int(v) for v in value.split(",")]
        else:
            b, c, r = (int(v) for v in where.split(","))
            words[cell_word(b, c, r)] = int(value)
    return words


def describe(word):
    if word < CELL_WORDS:
        b, rest = divmod(word, CELLS * CELLS)
        c, r = divmod(rest, CELLS)
        return f"block {b} cell ({c},{r}) at byte {word * 2}"
    i, k = divmod(word - CELL_WORDS, 3)
    return f"palette entry {i} {('red', 'green', 'blue')[k]} at byte {word * 2}"


def write(path, args):
    """Writes the file that `args` (B,C,R=COLOUR and pal:I=R,G,B) describe."""
    words = expected_words(args)
    with open(path, "wb") as f:
        f.write(struct.pack(f"<{len(words)}H", *words))


def differences(path, args):
    """One message per difference between `path` and the file `args`
    describe (at most ten, then their number); empty when they match."""
    words = expected_words(args)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return [f"{path}: cannot be read: {e}"]
    if len(data) != FILE_SIZE:
        return [f"{path}: {len(data)} bytes, expected {FILE_SIZE}"]
    got = struct.unpack(f"<{len(words)}H", data)
    wrong = [i for i in range(len(words)) if got[i] != words[i]]
    messages = [f"{path}: {describe(i)} is {got[i]}, expected {words[i]}" for i in wrong[:10]]
    if len(wrong) > 10:
        messages.append(f"{path}: ... {len(wrong)} words differ in all")
    return messages


def main(argv):
    if len(argv) < 3 or argv[1] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == "write":
        write(argv[2], argv[3:])
        return 0
    messages = differences(argv[2], argv[3:])
    for message in messages:
        print(message)
    return 1 if messages else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
