#!/usr/bin/env python3
"""Figures of the editor's real window, on a private Xvfb server.

usage: window_bench.py [--keep] BUILD_DIR [input] [recovery] [idle] [startup]

BUILD_DIR holds tamsel, tamsel_timed, bare_window and drive_window. The work
folder (the logs of each run) is kept when a run fails. Every editor started
here keeps its recovery copies in the work folder's state/ (XDG_STATE_HOME).

input    input to screen and the drag: tamsel_timed driven by drive_window
         (clicks on cells, block picks, a fast drag, Ctrl+Z and Ctrl+Y after
         painted cells), its timing log matched against the events sent
recovery the input run twice, with the recovery copy off
         (TAMSEL_NO_RECOVERY=1, set only here) and on: the paint figures side
         by side
idle     CPU time of the normal tamsel over 10 s with nothing happening
startup  start-up to the first presented frame against bare_window, the two
         run in turn

--keep   keeps the work folder (the timing logs) and names it at the end

Prints the figures with their aims. Exits 1 when a run failed or the window
showed something wrong (a lost press, a cell of the drag not painted); a
figure outside its aim is reported, not failed, since shared machines are
noisy.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "window"))
from private_display import DisplayError, PrivateDisplay, missing_tools, program_env  # noqa: E402

LATENCY_AIM_MS = 2.0
UNDO_AIM_MS = 2.0
RECOVERY_AIM_RATIO = 1.10  # paint p99 with the recovery copy on, against off
IDLE_AIM_PERCENT = 1.0
STARTUP_AIM_RATIO = 1.5

PAINTS, PICKS, EDITS = 300, 300, 300
BOARDS = 100  # B and back, and editing keys on a full board, each this many times
BOARD_AIM_RATIO = 1.2  # the board's p99 against the yardstick of the same area
DRAG_SECONDS, DRAG_RATE = 3.0, 1000.0
GAP_MS = 5.0
UNDOS = 200
IDLE_SECONDS = 10.0
STARTUP_RUNS = 20

GRID_EXTENT = 300  # the edit grid covers screen (0, 0)-(300, 300)
GRID_PITCH = 10
BLOCKS, CELLS = 8, 30
START_PALETTE = [  # the editor's start-up levels, kept by the loaded file
    (0, 0, 0), (0, 0, 45), (0, 45, 0), (0, 45, 45), (45, 0, 0), (45, 0, 45), (45, 25, 0), (45, 45, 45),
    (25, 25, 25), (0, 0, 63), (0, 63, 0), (0, 63, 63), (63, 0, 0), (63, 0, 63), (63, 63, 0), (63, 63, 63),
]

failures = []
state_home = None  # a private XDG_STATE_HOME for every editor run here
keys = []  # the command keys of the last timing log read


def fail(message):
    failures.append(message)
    print(f"  FAIL: {message}")


def percentile(values, p):
    """Nearest-rank percentile: the smallest value with p % of them at or below it."""
    ordered = sorted(values)
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


def ms(ns):
    return ns / 1e6


def spread(name, values_ns, aim_ms=None):
    """One line: p50, p99 and max of a list of durations in ns."""
    if not values_ns:
        print(f"  {name}: no values")
        return None
    p50, p99, top = (ms(percentile(values_ns, p)) for p in (50, 99, 100))
    verdict = ""
    if aim_ms is not None:
        verdict = f"  aim p99 < {aim_ms} ms: {'met' if p99 < aim_ms else 'MISSED'}"
    print(f"  {name}: n={len(values_ns)} p50 {p50:.3f} ms, p99 {p99:.3f} ms, max {top:.3f} ms{verdict}")
    return p99


# ---- processes ----------------------------------------------------------------

def start_editor(binary, folder, extra_env=None):
    os.makedirs(folder, exist_ok=True)
    out = open(os.path.join(folder, "stdout.txt"), "wb")
    err = open(os.path.join(folder, "stderr.txt"), "wb")
    return subprocess.Popen([binary], cwd=folder, env=program_env(extra_env), stdout=out, stderr=err)


def wait_exit(process, seconds, what):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        fail(f"{what} still running {seconds} s later; killed")
        return None


def drive(build, *args, timeout=120):
    return subprocess.run([os.path.join(build, "drive_window"), *map(str, args)], capture_output=True, text=True,
                          timeout=timeout)


# ---- logs -----------------------------------------------------------------------

def read_driver_log(path):
    events, grid, window, edited = [], None, None, {}
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "editcell":
            edited[(int(f[1]), int(f[2]))] = int(f[3], 16)
            continue
        if f[0] == "event":
            events.append({"phase": f[1], "kind": f[2], "x": int(f[3]), "y": int(f[4]), "t": int(f[5])})
        elif f[0] == "grid":
            grid = dict(zip(f[1::2], f[2::2]))
        elif f[0] == "window":
            window = (int(f[1]), int(f[2]))
    return events, grid, window, edited


def read_timing_log(path):
    stages, samples, presents = {}, [], []
    global keys
    keys = []
    for line in open(path):
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        if f[0] == "stage":
            stages[f[1]] = int(f[2])
        elif f[0] == "sample":
            samples.append({"kind": f[2], "x": int(f[3]), "y": int(f[4]), "left": f[5] == "1",
                            "queued": int(f[6]), "sdl_queued": int(f[7]), "taken": int(f[9]),
                            "given": int(f[10]), "shown": int(f[11]), "present": int(f[12])})
        elif f[0] == "key":
            keys.append({"code": int(f[2]), "pressed": f[3] == "1", "taken": int(f[4]), "given": int(f[5]),
                         "shown": int(f[6]), "present": int(f[7])})
        elif f[0] == "present":
            presents.append({"start": int(f[2]), "end": int(f[3]), "area": tuple(map(int, f[4:8])),
                             "rects": int(f[8]), "pixels": int(f[9]), "converted": int(f[10]), "cpu": int(f[11]),
                             "preempted": int(f[12]), "compared": int(f[13])})
        elif f[0] == "key":
            keys.append({"code": int(f[2]), "pressed": f[3] == "1", "taken": int(f[4]), "given": int(f[5]),
                         "shown": int(f[6]), "present": int(f[7])})
        elif f[0] in ("samples", "presents", "keys") and f[1] != f[3]:
            fail(f"the timing log is full: {f[0]} {f[1]}, noted {f[3]}")
    return stages, samples, presents, keys


def match_samples(events, samples):
    """Pairs each sample with the event sent that made it: the next event of
    the same kind at the same position. Sent motion skipped on the way was
    merged into a later one or lost; a skipped press or release is an error."""
    i = 0
    for s in samples:
        j = i
        while j < len(events) and not (events[j]["kind"] == s["kind"] and events[j]["x"] == s["x"]
                                       and events[j]["y"] == s["y"]):
            j += 1
        if j == len(events):
            s["event"] = None
            continue
        for skipped in events[i:j]:
            skipped["merged"] = True
            # A prompt takes the release of the click that opened it.
            if skipped["kind"] != "m" and skipped["phase"] in ("paint", "pick", "drag", "place"):
                fail(f"{skipped['phase']}: a {skipped['kind']} at ({skipped['x']},{skipped['y']}) made no sample")
        events[j]["sample"] = s
        s["event"] = events[j]
        i = j + 1


def covers(area, x1, y1, x2, y2):
    return area[0] <= x1 and area[1] <= y1 and area[2] >= x2 and area[3] >= y2


# ---- input to screen, and the drag ------------------------------------------------------

def present_split(presents, numbers):
    """The presents' time, and its two steps: the screen made window pixels,
    then those handed to the window until the X server has them."""
    spread("  of which the present", [presents[j]["end"] - presents[j]["start"] for j in numbers])
    converted = [presents[j] for j in numbers if presents[j]["converted"]]
    spread("    converting the changed tiles", [p["converted"] - p["start"] for p in converted])
    spread("      of which finding them", [p["compared"] - p["start"] for p in converted if p["compared"]])
    spread("    handing them to the window", [p["end"] - p["converted"] for p in converted])
    spread("  the editor's own CPU time in the present", [presents[j]["cpu"] for j in numbers])
    preempted = sum(1 for j in numbers if presents[j]["preempted"])
    print(f"  presents in which the kernel gave the editor's processor to another task: {preempted}")


def click_figures(name, samples, presents, effect_rect):
    """Figures of the presses of one phase: from the event leaving SDL's queue
    to the end of the present after the poll that took it."""
    presses = [s for s in samples if s["kind"] == "d" and s.get("event") and s["event"]["phase"] == name]
    shown = [s for s in presses if s["shown"]]
    if len(shown) < len(presses):
        fail(f"{name}: {len(presses) - len(shown)} presses never reached a present")
    wrong = [s for s in shown if not covers(presents[s["present"]]["area"], *effect_rect(s))]
    if wrong:
        fail(f"{name}: {len(wrong)} presses were followed by a present that did not draw their effect")
    print(f"{name}: {len(presses)} presses")
    p99 = spread("taken from SDL's queue -> present ended", [s["shown"] - s["taken"] for s in shown],
                 LATENCY_AIM_MS)
    spread("  of which waiting in the sample queue", [s["given"] - s["taken"] for s in shown])
    spread("  of which the poll's drawing", [presents[s["present"]]["start"] - s["given"] for s in shown])
    present_split(presents, [s["present"] for s in shown])
    spread("XTEST event sent -> taken from SDL's queue", [s["taken"] - s["event"]["t"] for s in shown])
    spread("XTEST event sent -> present ended", [s["shown"] - s["event"]["t"] for s in shown])
    areas = [presents[s["present"]]["area"] for s in shown]
    if areas:
        pixels = [(a[2] - a[0] + 1) * (a[3] - a[1] + 1) for a in areas]
        pushed = [presents[s["present"]]["pixels"] for s in shown]
        rects = [presents[s["present"]]["rects"] for s in shown]
        print(f"  changed area of the surface: median {statistics.median(pixels):.0f} screen pixels; sent to the"
              f" window: median {statistics.median(pushed):.0f} window pixels in {statistics.median(rects):.0f}"
              f" rectangles")
    return p99


def cell_rect(s):
    c, r = s["x"] // GRID_PITCH, s["y"] // GRID_PITCH
    return (GRID_PITCH * c + 1, GRID_PITCH * r + 1, GRID_PITCH * c + 9, GRID_PITCH * r + 9)


def grid_rect(_):
    """The cells of the grid; the grid lines between them stay."""
    return (1, 1, GRID_EXTENT - 1, GRID_EXTENT - 1)


def drag_figures(events, samples, presents, grid):
    sent = [e for e in events if e["phase"] == "drag" and e["kind"] == "m"]
    got = [s for s in samples if s["kind"] == "m" and s.get("event") and s["event"]["phase"] == "drag"]
    print(f"drag: {len(sent)} motion events sent with the button held", end="")
    if len(sent) > 1:
        seconds = (sent[-1]["t"] - sent[0]["t"]) / 1e9
        gaps = [b["t"] - a["t"] for a, b in zip(sent, sent[1:])]
        print(f" over {seconds:.3f} s ({(len(sent) - 1) / seconds:.0f} a second, gap p50 {ms(percentile(gaps, 50)):.3f} ms,"
              f" p99 {ms(percentile(gaps, 99)):.3f} ms)")
    else:
        print()
    merged = sum(1 for e in sent if e.get("merged"))
    unmatched = len(sent) - merged - len(got)
    print(f"  received by the backend as samples: {len(got)}; merged by the way (a later position came instead):"
          f" {merged}; never seen: {max(unmatched, 0)}")
    if not got:
        fail("drag: the backend received no motion")
        return
    held = [s for s in got if not s["left"]]
    if held:
        fail(f"drag: {len(held)} samples of the drag had the button up")
    lat = [s["shown"] - s["taken"] for s in got if s["shown"]]
    end_to_end = [s["shown"] - s["event"]["t"] for s in got if s["shown"]]
    spread("taken from SDL's queue -> present ended", lat, LATENCY_AIM_MS)
    spread("XTEST event sent -> present ended", end_to_end)
    tenth = max(1, len(got) // 10)
    first, last = got[:tenth], got[-tenth:]
    for label, part in (("first tenth", first), ("last tenth", last)):
        values = [s["shown"] - s["event"]["t"] for s in part if s["shown"]]
        print(f"  {label} ({len(part)} samples): sent -> present ended p50 {ms(percentile(values, 50)):.3f} ms,"
              f" p99 {ms(percentile(values, 99)):.3f} ms")
    drag_presents = {s["present"] for s in got if s["shown"]}
    pushed = [presents[j]["pixels"] for j in drag_presents]
    print(f"  presents after the drag's polls: {len(drag_presents)}, sending the window a median"
          f" {statistics.median(pushed):.0f} window pixels (max {max(pushed)})")
    print(f"  sample queue depth when queued: max {max(s['queued'] for s in got)},"
          f" p99 {percentile([s['queued'] for s in got], 99)}; events left in SDL's queue: max"
          f" {max(s['sdl_queued'] for s in got)}")
    backlog = ms(percentile([s["shown"] - s["event"]["t"] for s in last if s["shown"]], 50)) - \
        ms(percentile([s["shown"] - s["event"]["t"] for s in first if s["shown"]], 50))
    print(f"  growth of the median delay from the first tenth to the last: {backlog:+.3f} ms")

    # Every reported position is painted: each sample's cell reached a
    # present that covered it, and the window shows exactly the crossed cells.
    unpainted = [s for s in got if not s["shown"] or not covers(presents[s["present"]]["area"], *cell_rect(s))]
    if unpainted:
        fail(f"drag: {len(unpainted)} reported positions were not followed by a present of their cell")
    else:
        print(f"  every one of the {len(got)} reported positions was followed by a present covering its cell")
    sent_cells = {(e["x"] // GRID_PITCH, e["y"] // GRID_PITCH) for e in sent}
    got_cells = {(s["x"] // GRID_PITCH, s["y"] // GRID_PITCH) for s in got}
    print(f"  cells the sent path crosses: {len(sent_cells)}; cells of the received samples: {len(got_cells)};"
          f" crossed but not received: {len(sent_cells - got_cells)}")
    if sent_cells - got_cells:
        fail(f"drag: cells crossed but never reported: {sorted(sent_cells - got_cells)[:10]}")
    if grid is None:
        fail("drag: the driver did not read the grid back")
    else:
        print(f"  window read back: {grid['crossed']} cells crossed, {grid['painted']} painted in the drag colour,"
              f" {grid['missing']} missing, {grid['stray']} painted off the path")
        if grid["missing"] != "0" or grid["stray"] != "0":
            fail("drag: the window does not show exactly the cells the path crossed")


# The editing keys the driver presses in turn, as command key codes, and
# what each does to a block of cells {(c, r): colour}.
LAST = CELLS - 1
EDIT_KEYS = [
    ("H", ord("h"), lambda b: {(c, r): b[(LAST - c, r)] for (c, r) in b}),
    ("V", ord("v"), lambda b: {(c, r): b[(c, LAST - r)] for (c, r) in b}),
    ("R", ord("r"), lambda b: {(c, r): b[(r, LAST - c)] for (c, r) in b}),
    ("Right", 256 + 77, lambda b: {(c, r): b[((c + LAST) % CELLS, r)] for (c, r) in b}),
    ("Up", 256 + 72, lambda b: {(c, r): b[(c, (r + 1) % CELLS)] for (c, r) in b}),
]
EDIT_BLOCK = 1


def rgb_of(colour):
    def level(v):
        return 255 if v >= 63 else (v * 255 + 31) // 63
    red, green, blue = START_PALETTE[colour]
    return level(red) << 16 | level(green) << 8 | level(blue)


def edit_figures(events, keys, presents, edited):
    """Each editing key from leaving SDL's queue to the end of the present
    after the poll that took it, and the edited block read back against the
    same edits done here."""
    sent = [e for e in events if e["phase"] == "edit" and e["kind"] == "k"]
    codes = {code for _, code, _ in EDIT_KEYS}
    pressed = [k for k in keys if k["pressed"] and k["code"] in codes]
    print(f"edit: {len(sent)} editing keys sent (H, V, R, Right, Up in turn), {len(pressed)} received")
    if len(pressed) != len(sent):
        fail(f"edit: {len(sent)} keys sent, {len(pressed)} reached the editor")
    for e, k in zip(sent, pressed):
        if EDIT_KEYS[e["x"]][1] != k["code"]:
            fail(f"edit: key {EDIT_KEYS[e['x']][0]} arrived as code {k['code']}")
            break
        k["event"] = e
    shown = [k for k in pressed if k["shown"]]
    if len(shown) < len(pressed):
        fail(f"edit: {len(pressed) - len(shown)} keys never reached a present")
    wrong = [k for k in shown if not covers(presents[k["present"]]["area"], *grid_rect(None))]
    if wrong:
        fail(f"edit: {len(wrong)} keys were followed by a present that did not draw the changed grid")
    p99 = spread("taken from SDL's queue -> present ended", [k["shown"] - k["taken"] for k in shown],
                 LATENCY_AIM_MS)
    spread("  of which the poll's drawing", [presents[k["present"]]["start"] - k["given"] for k in shown])
    present_split(presents, [k["present"] for k in shown])
    spread("XTEST event sent -> present ended", [k["shown"] - k["event"]["t"] for k in shown if "event" in k])
    block = {(c, r): 1 + (c + r + EDIT_BLOCK) % 15 for c in range(CELLS) for r in range(CELLS)}
    for e in sent:
        block = EDIT_KEYS[e["x"]][2](block)
    if len(edited) != CELLS * CELLS:
        fail(f"edit: the driver read {len(edited)} cells back")
    else:
        off = [cell for cell in block if edited[cell] != rgb_of(block[cell])]
        print(f"  window read back after the edits: {CELLS * CELLS - len(off)} of {CELLS * CELLS} cells as the"
              f" same edits give")
        if off:
            fail(f"edit: {len(off)} cells differ from the edits' result, e.g. {off[:5]}")
    return p99


def edit_yardstick(build, folder, window, edit_p99, extent=GRID_EXTENT, name="edit"):
    """The least any program does for the pixels of an edit: bare_window fills
    the grid's window pixels (or the top left `extent` screen pixels square)
    with a new colour and presents that rectangle alone, as many times and as
    far apart as the edits. What the window system takes for the same pixels,
    whoever draws them. Returns its p99 (ms)."""
    width, height = window
    scale = max(1, min(width // 640, height // 480))
    x, y = (width - 640 * scale) // 2, (height - 480 * scale) // 2
    side = extent * scale
    log = os.path.join(folder, name + "-yardstick.log")
    print(f"{name} yardstick: bare_window fills and presents {side} x {side} window pixels {EDITS} times,"
          f" {2 * GAP_MS:g} ms apart")
    run = subprocess.run([os.path.join(build, "bare_window"), str(width), str(height), log, str(EDITS),
                          str(2 * GAP_MS), str(x), str(y), str(side), str(side)], env=program_env(),
                         capture_output=True, text=True, timeout=60)
    changes = []
    if os.path.exists(log):
        changes = [list(map(int, line.split()[1:])) for line in open(log) if line.startswith("change ")]
    if run.returncode != 0 or len(changes) != EDITS:
        fail(f"bare_window: status {run.returncode}, {len(changes)} changes logged: {run.stderr.strip()}")
        return None
    p99 = spread("filled -> present ended", [end - start for start, _, end in changes])
    spread("  of which filling", [filled - start for start, filled, _ in changes])
    spread("  of which the present", [end - filled for _, filled, end in changes])
    if edit_p99 is not None and p99:
        print(f"  the editor's edit p99 {edit_p99:.3f} ms against the yardstick's {p99:.3f} ms")
    return p99


# The editing keys pressed on the board, as command key codes: Left, Down.
BOARD_EDIT_CODES = [256 + 75, 256 + 80]
PLACE = 30  # a place of the board: one block at 1 pixel a cell


def place_rect(s):
    i, j = s["x"] // PLACE, s["y"] // PLACE
    return (PLACE * i, PLACE * j, PLACE * i + PLACE - 1, PLACE * j + PLACE - 1)


def board_area(_):
    """The board's places; the grid's last lines stay."""
    return (0, 0, GRID_EXTENT - 1, GRID_EXTENT - 1)


def key_figures(name, sent, got, presents, area):
    """Keys sent (events) and taken (timing log), paired in order: from
    leaving SDL's queue to the end of the present after the poll that took
    each, which must cover `area`."""
    print(f"{name}: {len(sent)} sent, {len(got)} taken by the editor")
    if len(got) != len(sent):
        fail(f"{name}: {len(sent)} sent but {len(got)} reached the editor")
        return None
    shown = [(e, k) for e, k in zip(sent, got) if k["shown"]]
    if len(shown) < len(sent):
        fail(f"{name}: {len(sent) - len(shown)} keys never reached a present")
    wrong = [e for e, k in shown if not covers(presents[k["present"]]["area"], *area)]
    if wrong:
        fail(f"{name}: {len(wrong)} keys were followed by a present that did not draw {area}")
    p99 = spread("taken from SDL's queue -> present ended", [k["shown"] - k["taken"] for _, k in shown])
    spread("  of which the poll's drawing", [presents[k["present"]]["start"] - k["given"] for _, k in shown])
    present_split(presents, [k["present"] for _, k in shown])
    spread("XTEST key sent -> present ended", [k["shown"] - e["t"] for e, k in shown])
    return p99


def board_figures(events, samples, presents):
    """B and back, a placement (a click on a place) and an editing key on a
    board whose every place holds the edited block; their p99s (ms)."""
    b_sent = [e for e in events if e["kind"] == "b"]
    b_got = [k for k in keys if k["code"] == ord("b") and k["pressed"]]
    if len(b_got) != len(b_sent):
        fail(f"board: {len(b_sent)} B sent but {len(b_got)} reached the editor")
        return {}
    pairs = [(e, k) for e, k in zip(b_sent, b_got) if e["phase"] == "board"]
    figures = {}
    figures["B"] = key_figures("B (the board, and the grid again)", [e for e, _ in pairs], [k for _, k in pairs],
                               presents, board_area(None))
    figures["placement"] = click_figures("place", samples, presents, place_rect)
    e_sent = [e for e in events if e["phase"] == "boardedit" and e["kind"] == "e"]
    e_got = [k for k in keys if k["code"] in BOARD_EDIT_CODES and k["pressed"]]
    figures["edit key"] = key_figures("editing keys on the board (Left, Down; the block on all 100 places)", e_sent,
                                      e_got, presents, board_area(None))
    return figures


def board_against_yardstick(build, folder, window, figures):
    """Each of the board's p99s against bare_window presenting the same area:
    the whole board for B and an editing key, one place for a placement."""
    if not figures:
        return
    grid = edit_yardstick(build, folder, window, None, GRID_EXTENT, "board")
    place = edit_yardstick(build, folder, window, None, PLACE, "place")
    for name, yardstick in (("B", grid), ("placement", place), ("edit key", grid)):
        p99 = figures.get(name)
        if p99 is None or not yardstick:
            continue
        ratio = p99 / yardstick
        verdict = "met" if ratio <= BOARD_AIM_RATIO else "MISSED"
        print(f"board: {name} p99 {p99:.3f} ms against the yardstick's {yardstick:.3f} ms: {ratio:.2f} x"
              f" (aim: within {BOARD_AIM_RATIO:g} x: {verdict})")


# The drawing tools: paints in the standing preview's nine copies, and the
# frames of a line drag across the grid, each this many times.
DRAWINGS = 300
DRAWING_AIM_RATIO = 1.2  # their p99 against the yardstick of the same area
PREVIEW_CELL, PREVIEW_COPY, PREVIEW_COPIES = 3, 90, 3
# What a paint in the preview changes: the cell in each of the nine copies,
# whose bounding box is this many screen pixels on a side.
PREVIEW_PAINT_EXTENT = PREVIEW_COPY * (PREVIEW_COPIES - 1) + PREVIEW_CELL


def preview_paint_rect(s):
    """The nine copies of the cell painted: their bounding box."""
    x, y = s["x"] % PREVIEW_COPY // PREVIEW_CELL * PREVIEW_CELL, s["y"] % PREVIEW_COPY // PREVIEW_CELL * PREVIEW_CELL
    return (x, y, x + PREVIEW_PAINT_EXTENT - 1, y + PREVIEW_PAINT_EXTENT - 1)


def sample_figures(name, kind, samples, presents, effect_rect):
    """Figures of the samples of one kind ('d' a press, 'm' a motion) of
    phase `name`: from leaving SDL's queue to the end of the present after
    the poll that took it, which must cover `effect_rect`. Returns the p99."""
    taken = [s for s in samples if s["kind"] == kind and s.get("event") and s["event"]["phase"] == name]
    shown = [s for s in taken if s["shown"]]
    if len(shown) < len(taken):
        fail(f"{name}: {len(taken) - len(shown)} samples never reached a present")
    wrong = [s for s in shown if not covers(presents[s["present"]]["area"], *effect_rect(s))]
    if wrong:
        fail(f"{name}: {len(wrong)} samples were followed by a present that did not draw their effect")
    print(f"{name}: {len(taken)} samples taken")
    p99 = spread("taken from SDL's queue -> present ended", [s["shown"] - s["taken"] for s in shown])
    spread("  of which the poll's drawing", [presents[s["present"]]["start"] - s["given"] for s in shown])
    present_split(presents, [s["present"] for s in shown])
    areas = [presents[s["present"]]["area"] for s in shown]
    if areas:
        pixels = [(a[2] - a[0] + 1) * (a[3] - a[1] + 1) for a in areas]
        pushed = [presents[s["present"]]["pixels"] for s in shown]
        print(f"  changed area of the surface: median {statistics.median(pixels):.0f} screen pixels; sent to the"
              f" window: median {statistics.median(pushed):.0f} window pixels")
    return p99


def drawing_against_yardstick(build, folder, window, samples, presents):
    """A paint in the standing preview and a line drag's frame, each p99
    against bare_window presenting the same area: the bounding box of the
    nine copies of a cell, and the whole grid (the line runs corner to
    corner, and the cells where one frame's line differs from the last's lie
    all along it). A frame's present must draw at least the line's new end."""
    figures = {"preview paint": sample_figures("preview", "d", samples, presents, preview_paint_rect),
               "line frame": sample_figures("line", "m", samples, presents, cell_rect)}
    yardsticks = {"preview paint": edit_yardstick(build, folder, window, None, PREVIEW_PAINT_EXTENT, "preview"),
                  "line frame": edit_yardstick(build, folder, window, None, GRID_EXTENT, "line")}
    for name, p99 in figures.items():
        yardstick = yardsticks[name]
        if p99 is None or not yardstick:
            continue
        ratio = p99 / yardstick
        verdict = "met" if ratio <= DRAWING_AIM_RATIO else "MISSED"
        print(f"drawing: {name} p99 {p99:.3f} ms against the yardstick's {yardstick:.3f} ms: {ratio:.2f} x"
              f" (aim: within {DRAWING_AIM_RATIO:g} x: {verdict})")


def undo_figures(events, presents):
    """Ctrl+Z and Ctrl+Y after each painted cell: from the key leaving SDL's
    queue to the end of the present after the poll that took it, which must
    draw the cell; and from the key sent (XTEST) to that present's end."""
    for kind, name in (("z", "Ctrl+Z"), ("y", "Ctrl+Y")):
        sent = [e for e in events if e["kind"] == kind]
        got = [k for k in keys if k["code"] == ord(kind) and k["pressed"]]
        print(f"{name}: {len(sent)} sent after painted cells, {len(got)} taken by the editor")
        if len(got) != len(sent):
            fail(f"{name}: {len(sent)} sent but {len(got)} reached the editor")
            continue
        shown = [(e, k) for e, k in zip(sent, got) if k["shown"]]
        wrong = [e for e, k in shown if not covers(presents[k["present"]]["area"], *cell_rect(e))]
        if len(shown) < len(sent):
            fail(f"{name}: {len(sent) - len(shown)} keys never reached a present")
        if wrong:
            fail(f"{name}: {len(wrong)} keys were followed by a present that did not draw their cell")
        spread("taken from SDL's queue -> present ended", [k["shown"] - k["taken"] for _, k in shown], UNDO_AIM_MS)
        spread("  of which the poll's drawing", [presents[k["present"]]["start"] - k["given"] for _, k in shown])
        spread("XTEST key sent -> present ended", [k["shown"] - e["t"] for e, k in shown])


def write_block_file(path):
    """Blocks 1..6 drawn so that neighbouring blocks differ in every cell
    (each block pick then changes the whole grid); blocks 0 and 7 empty, for
    the paints and the drag."""
    words = []
    for b in range(BLOCKS):
        for c in range(CELLS):
            for r in range(CELLS):
                words.append(1 + (c + r + b) % 15 if 1 <= b <= 6 else 0)
    words += [level for entry in START_PALETTE for level in entry]
    with open(path, "wb") as f:
        f.write(struct.pack(f"<{len(words)}H", *words))


def input_part(build, work, label="input", extra_env=None, undos=UNDOS):
    """Returns the window's size and the paint p99 (ms)."""
    print(f"== {label}: input to screen (tamsel_timed, XTEST input) ==")
    folder = os.path.join(work, label)
    timing_log = os.path.join(folder, "timing.log")
    driver_log = os.path.join(folder, "driver.log")
    os.makedirs(folder, exist_ok=True)
    write_block_file(os.path.join(folder, "BENCH.BLK"))
    program = start_editor(os.path.join(build, "tamsel_timed"), folder,
                           {"TAMSEL_TIMING_LOG": timing_log, **(extra_env or {})})
    try:
        run = drive(build, "run", program.pid, driver_log, "bench", PAINTS, PICKS, DRAG_SECONDS, DRAG_RATE,
                    GAP_MS, EDITS, undos, BOARDS if label == "input" else 0, DRAWINGS if label == "input" else 0)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
        fail("drive_window did not finish within 120 s")
        return None
    if run.returncode not in (0, 3):
        program.kill()
        program.wait()
        fail(f"drive_window failed ({run.returncode}): {run.stderr.strip()}")
        return None
    status = wait_exit(program, 10, "tamsel_timed after Quit")
    if status != 0:
        fail(f"tamsel_timed ended with status {status}")
    if not os.path.exists(timing_log):
        fail("tamsel_timed wrote no timing log")
        return None
    events, grid, window, edited = read_driver_log(driver_log)
    stages, samples, presents, keys = read_timing_log(timing_log)
    print(f"window {window[0]}x{window[1]}; {len(events)} events sent, {len(samples)} samples, {len(presents)} presents")
    match_samples(events, samples)
    paint_p99 = click_figures("paint", samples, presents, cell_rect)
    click_figures("pick", samples, presents, grid_rect)
    drag_figures(events, samples, presents, grid)
    if EDITS:
        edit_p99 = edit_figures(events, keys, presents, edited)
        if label == "input":
            edit_yardstick(build, folder, window, edit_p99)
    if label == "input":
        board_against_yardstick(build, folder, window, board_figures(events, samples, presents))
        drawing_against_yardstick(build, folder, window, samples, presents)
    if undos:
        undo_figures(events, presents)
    return window, paint_p99


def recovery_part(build, work):
    """The paint figures with the recovery copy off and on, in turn."""
    p99 = {}
    for label, env in (("recovery-off", {"TAMSEL_NO_RECOVERY": "1"}), ("recovery-on", {})):
        result = input_part(build, work, label, env, undos=0)
        if result is None:
            return
        p99[label] = result[1]
    copies = os.path.join(state_home, "tamsel", "recovery")
    left = [n for n in os.listdir(copies) if n.endswith(".BLK")] if os.path.isdir(copies) else []
    if left:
        fail(f"recovery copies left after Quit: {left}")
    if p99.get("recovery-off") and p99.get("recovery-on"):
        ratio = p99["recovery-on"] / p99["recovery-off"]
        print(f"recovery: paint p99 on {p99['recovery-on']:.3f} ms, off {p99['recovery-off']:.3f} ms, ratio"
              f" {ratio:.3f}  aim <= {RECOVERY_AIM_RATIO}: {'met' if ratio <= RECOVERY_AIM_RATIO else 'MISSED'}")


# ---- idle CPU --------------------------------------------------------------------

def cpu_figures(pid):
    """CPU ticks (user + system, all threads) and the threads' run time in ns."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    run_ns = 0
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        run_ns += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        for line in open(f"/proc/{pid}/task/{task}/status"):
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return ticks, run_ns, switches


def idle_part(build, work):
    print(f"== idle CPU (tamsel, {IDLE_SECONDS:.0f} s with no input) ==")
    folder = os.path.join(work, "idle")
    program = start_editor(os.path.join(build, "tamsel"), folder)
    ready = drive(build, "wait", program.pid, timeout=30)
    if ready.returncode != 0:
        program.kill()
        program.wait()
        fail(f"the window did not come up: {ready.stderr.strip()}")
        return
    time.sleep(0.5)
    hz = os.sysconf("SC_CLK_TCK")
    t0, (ticks0, run0, sw0) = time.monotonic(), cpu_figures(program.pid)
    time.sleep(IDLE_SECONDS)
    t1, (ticks1, run1, sw1) = time.monotonic(), cpu_figures(program.pid)
    seconds = t1 - t0
    percent = 100 * (ticks1 - ticks0) / hz / seconds
    print(f"  /proc/PID/stat: {ticks1 - ticks0} ticks of 1/{hz} s in {seconds:.2f} s = {percent:.2f} % of one core"
          f"  aim < {IDLE_AIM_PERCENT} %: {'met' if percent < IDLE_AIM_PERCENT else 'MISSED'}")
    print(f"  scheduler run time of its threads: {(run1 - run0) / 1e6:.3f} ms = "
          f"{100 * (run1 - run0) / 1e9 / seconds:.4f} %; context switches: {sw1 - sw0}")
    drive(build, "quit", program.pid)
    if wait_exit(program, 10, "tamsel after Quit") != 0:
        fail("tamsel did not end cleanly after Quit")


# ---- start-up -------------------------------------------------------------------------

def first_frame(path):
    for line in open(path):
        f = line.split()
        if f[:2] == ["stage", "first_frame"]:
            return int(f[2])
    return 0


def timed_start(command, folder, env, log):
    if os.path.exists(log):
        os.remove(log)
    start = time.monotonic_ns()
    status = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=30).returncode
    end = time.monotonic_ns()
    frame = first_frame(log) if os.path.exists(log) else 0
    if status != 0 or frame == 0:
        fail(f"{command[0]}: status {status}, first frame {'noted' if frame else 'missing'}")
        return None
    return frame - start, end - start


def startup_part(build, work, window):
    width, height = window
    print(f"== start-up to the first presented frame, {STARTUP_RUNS} runs each, in turn (window {width}x{height}) ==")
    folder = os.path.join(work, "startup")
    os.makedirs(folder, exist_ok=True)
    tamsel_log = os.path.join(folder, "tamsel.log")
    bare_log = os.path.join(folder, "bare.log")
    tamsel = ([os.path.join(build, "tamsel_timed")],
              program_env({"TAMSEL_TIMING_LOG": tamsel_log, "TAMSEL_EXIT_AFTER_FIRST_FRAME": "1"}), tamsel_log)
    bare = ([os.path.join(build, "bare_window"), str(width), str(height), bare_log], program_env(), bare_log)
    results = {"tamsel": [], "bare": []}
    stages = []
    for run in range(STARTUP_RUNS + 1):  # the first pair warms the caches and is not counted
        for name, (command, env, log) in (("tamsel", tamsel), ("bare", bare)):
            figures = timed_start(command, folder, env, log)
            if figures is None:
                return
            if run > 0:
                results[name].append(figures)
                if name == "tamsel":
                    stage_times, _, _, _ = read_timing_log(log)
                    stages.append(stage_times)
    for name in ("tamsel", "bare"):
        frames = [f for f, _ in results[name]]
        whole = [w for _, w in results[name]]
        print(f"  {name}: start -> first frame median {ms(statistics.median(frames)):.2f} ms"
              f" (min {ms(min(frames)):.2f}, max {ms(max(frames)):.2f}); whole process median"
              f" {ms(statistics.median(whole)):.2f} ms")
    pairs = [t[0] / b[0] for t, b in zip(results["tamsel"], results["bare"])]
    ratio = statistics.median([f for f, _ in results["tamsel"]]) / statistics.median([f for f, _ in results["bare"]])
    whole_ratio = (statistics.median([w for _, w in results["tamsel"]]) /
                   statistics.median([w for _, w in results["bare"]]))
    print(f"  ratio tamsel / bare, start -> first frame: {ratio:.2f} (pair by pair median {statistics.median(pairs):.2f},"
          f" min {min(pairs):.2f}, max {max(pairs):.2f})  aim <= {STARTUP_AIM_RATIO}:"
          f" {'met' if ratio <= STARTUP_AIM_RATIO else 'MISSED'}")
    print(f"  ratio of whole-process times: {whole_ratio:.2f}")
    names = ["open_start", "video_ready", "window_created", "surface_ready", "first_frame"]
    steps = []
    for a, b in zip(names, names[1:]):
        steps.append(f"{a} -> {b} {ms(statistics.median([s[b] - s[a] for s in stages])):.2f} ms")
    print("  tamsel's stages (medians): " + "; ".join(steps))


def cpu_times():
    """The machine's processor time so far, in ticks: busy, and stolen (the
    processors had work but the host running this machine ran something else)."""
    fields = [int(v) for v in open("/proc/stat").readline().split()[1:]]
    user, nice, system, _idle, _iowait, irq, softirq, steal = (fields + [0] * 8)[:8]
    return user + nice + system + irq + softirq, steal


def report_steal(before):
    busy0, steal0 = before
    busy1, steal1 = cpu_times()
    busy, steal = busy1 - busy0, steal1 - steal0
    hz = os.sysconf("SC_CLK_TCK")
    share = 100 * steal / (busy + steal) if busy + steal else 0
    print(f"  processor time stolen by the host during this part: {steal / hz:.2f} s against {busy / hz:.2f} s"
          f" run ({share:.0f} % of the time the processors had work)")


def run_parts(build, work, parts):
    global state_home
    state_home = os.path.join(work, "state")
    os.environ["XDG_STATE_HOME"] = state_home
    os.environ.pop("TAMSEL_NO_RECOVERY", None)
    print(f"machine: {os.cpu_count()} processors, load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
    window = None
    if "input" in parts:
        before = cpu_times()
        result = input_part(build, work)
        window = result[0] if result else None
        report_steal(before)
    if "recovery" in parts:
        recovery_part(build, work)
    if "idle" in parts:
        idle_part(build, work)
    if "startup" in parts:
        if window is None:
            probe = start_editor(os.path.join(build, "tamsel"), os.path.join(work, "probe"))
            ready = drive(build, "wait", probe.pid, timeout=30)
            probe.kill()
            probe.wait()
            fields = ready.stdout.split()
            window = (int(fields[2]), int(fields[3])) if ready.returncode == 0 else (1280, 960)
        startup_part(build, work, window)
    print(f"machine afterwards: load average {' '.join(open('/proc/loadavg').read().split()[:3])}")


def main():
    args = sys.argv[1:]
    keep = "--keep" in args
    args = [a for a in args if a != "--keep"]
    parts = args[1:] or ["input", "recovery", "idle", "startup"]
    if not args or any(p not in ("input", "recovery", "idle", "startup") for p in parts):
        print(__doc__)
        return 2
    build = os.path.abspath(args[0])
    if missing_tools(["Xvfb"]):
        print("window bench: Xvfb is missing (scripts/install-deps.sh installs it)")
        return 1
    for program in ("tamsel", "tamsel_timed", "bare_window", "drive_window"):
        if not os.access(os.path.join(build, program), os.X_OK):
            print(f"window bench: {build}/{program} is missing; build it first (drive_window needs libxtst-dev)")
            return 1
    work = tempfile.mkdtemp(prefix="tamsel-window-bench.")
    try:
        with PrivateDisplay(work, "window bench"):
            run_parts(build, work, parts)
    except DisplayError as error:
        print(error)
        return 1
    if failures:
        print(f"window bench: {len(failures)} failures; logs kept in {work}")
        return 1
    if keep:
        print(f"window bench: logs kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
