#!/usr/bin/python3
"""The real program in a real X window (window_harness.py: a private Xvfb,
xdotool, screenshots), one function per test.

usage: window_tests.py --program COMMAND [--tools DIR] [--skip TEST]... [TEST...]

COMMAND is the program as a command line: "build/tamsel", or with a
launcher, "wine build-windows/tamsel.exe". Its words with a "/" are paths
and made absolute (every test runs in its own folder); with a launcher the
window is found by its title alone. send_close_request and
send_motion_flood are taken from DIR, by default the folder of COMMAND's
last word.

Runs every test, or those named, leaving out those given with --skip (a
name, or several separated by commas). Prints each test's name and failures
and "N passed, N failed, N skipped"; exits 1 when a test failed. On a
failure the work folder (screenshots as .rgb and .png, the program's
output) is kept and its path printed.

A new test is a function test_NAME(s) here and its name in ALL_TESTS.
"""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import block_file  # noqa: E402
from window_harness import (BLACK, FAREWELL_TITLE, FRAME, GREY, GRID_DRAWN, LOAD_FILE, PROMPT_AREA,  # noqa: E402
                            QUIT, RED, RED_LEVEL, SAVE_FILE, WHITE, cell, describe_status, grid_checks, run_tests,
                            swatch_fill)
from private_display import program_env  # noqa: E402


# ---- the tests ----------------------------------------------------------------------

# Stands for a display number that no X server has, found when the test runs.
UNUSED_DISPLAY = "unused"

# Displays that show nothing: none at all, SDL's drivers that draw into
# memory only, and one no server answers on. Each: what the environment
# lacks or sets.
NO_DISPLAY_CASES = [
    ("no X display", {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": "x11"}),
    ("SDL's dummy driver", {"SDL_VIDEODRIVER": "dummy"}),
    ("SDL's offscreen", {"SDL_VIDEODRIVER": "offscreen"}),
    ("a DISPLAY with no X server behind it",
     {"DISPLAY": UNUSED_DISPLAY, "WAYLAND_DISPLAY": None, "XDG_RUNTIME_DIR": None, "SDL_VIDEODRIVER": None}),
]


def test_no_display(s):
    """The one-line message, status 1 and the reason as one line on standard error."""
    for what, changes in NO_DISPLAY_CASES:
        env = dict(os.environ)
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = unused_display() if value == UNUSED_DISPLAY else value
        try:
            run = subprocess.run(s.program, cwd=s.folder, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=10)
        except subprocess.TimeoutExpired:
            s.check(False, f"{what}: still running 10 s later")
            continue
        s.check(run.returncode == 1, f"{what}: exit status {describe_status(run.returncode)}, expected 1")
        s.check(run.stdout == b"VGA required to run Tamsel\n",
                f"{what}: stdout is {run.stdout[:200]!r}, expected exactly \"VGA required to run Tamsel\\n\"")
        s.check(re.fullmatch(rb"tamsel: no window could be opened: [^\n]+\n", run.stderr) is not None,
                f"{what}: stderr is not one line with the reason: {run.stderr[:500]!r}")


def unused_display():
    """An X display with no server behind it: :99, or the next free one."""
    number = 99
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


# ---- a start from the desktop: a file refused at start-up shown in a message
# box when standard error goes nowhere a user reads, only on standard error
# otherwise

REFUSAL_BOX_TITLE = "Tamsel cannot start"
# SDL's message box draws with the X server's core fonts; a bare Xvfb has
# none that it takes.
CORE_FONTS = "/usr/share/fonts/X11/misc/fonts.dir"
COPY_HINT = "tamsel-blk copy FILE -o NAME.BLK"


def refusal_boxes(title=REFUSAL_BOX_TITLE):
    """The top-level windows titled "Tamsel cannot start" (or `title`).
    xwininfo, as xdotool's search cannot match the box: SDL gives its name as
    UTF8_STRING."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=5).stdout
    return re.findall(rf'^\s*(0x[0-9a-f]+) "{re.escape(title)}":', listing, re.M)


def refusal_tools_missing(s):
    if shutil.which("xwininfo") is None:
        s.fail("xwininfo is missing (scripts/install-deps.sh installs it)")
    if not os.path.exists(CORE_FONTS):
        s.fail("xfonts-base is missing (scripts/install-deps.sh installs it)")


# Each: what, the file named on the command line, words standard error must hold.
REFUSAL_BOX_CASES = [
    ("a name the editor cannot type, not a block file", "forest_tiles.txt",
     ["the editor cannot use this name", COPY_HINT]),
    ("a missing file", "MISSING.BLK", ["MISSING.BLK: No such file or directory"]),
]
COPY_BOX_TITLE = "Tamsel: open a copy?"


def test_refusal_in_a_message_box(s):
    """Standard error a file, as from a desktop launcher: the refusal in a
    box that the program waits on, and on standard error; status 2 once the
    box is closed."""
    refusal_tools_missing(s)
    open(s.path("forest_tiles.txt"), "wb").close()
    for what, name, words in REFUSAL_BOX_CASES:
        s.start(s.path(name))
        boxes = []
        for _ in range(50):
            boxes = refusal_boxes()
            if boxes or not s.running():
                break
            time.sleep(0.1)
        if not boxes:
            s.check(False, f"{what}: no window titled \"{REFUSAL_BOX_TITLE}\" appeared")
        else:
            s.win = boxes[0]
            g = s.geometry()
            s.note(f"{what}: box {s.win} ({g['WIDTH']}x{g['HEIGHT']})")
            s.check(s.running(), f"{what}: the program did not wait for the box to be closed")
            s.close_request()
        status = s.wait_for_exit(5)
        s.check(status == 2, f"{what}: exit status {describe_status(status)} after the box closed, expected 2")
        s.check(not refusal_boxes(), f"{what}: the box is still there after the program ended")
        err = s.read("stderr.txt")
        for word in words:
            s.check(word.encode() in err, f"{what}: stderr lacks \"{word}\": {err[:300]!r}")
        out = s.read("stdout.txt")
        s.check(out == b"", f"{what}: stdout is not empty: {out[:200]!r}")


def test_refusal_on_stderr_only(s):
    """Standard error on a terminal (the user reads it there), or no display
    to show a box on: the refusal on standard error alone, and the program
    ends at once with status 2. `script` gives the program a terminal of its
    own; what it writes there comes out on script's standard output."""
    refusal_tools_missing(s)
    refused = s.path("forest_tiles.txt")
    open(refused, "wb").close()
    cases = [
        ("stderr is a terminal", ["script", "-qec", shlex.join([*s.program, refused]), "/dev/null"], {}),
        ("no display for a box either", [*s.program, refused], {"DISPLAY": unused_display()}),
    ]
    for what, command, changes in cases:
        started = time.monotonic()
        with open(s.path("stdout.txt"), "wb") as out, open(s.path("stderr.txt"), "wb") as err:
            s.process = subprocess.Popen(command, cwd=s.folder, env=program_env(changes), stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err)
        try:
            status = s.process.wait(timeout=10)
            s.note(f"{what}: status {describe_status(status)} in {time.monotonic() - started:.2f} s")
            s.check(status == 2, f"{what}: exit status {describe_status(status)}, expected 2")
        except subprocess.TimeoutExpired:
            s.check(False, f"{what}: still running 10 s later")
        # Looked for before a program still running is ended, so that the
        # box it waits on is seen.
        s.check(not refusal_boxes(), f"{what}: a message box appeared")
        s.stop()
        written = s.read("stdout.txt") + s.read("stderr.txt")
        s.check(COPY_HINT.encode() in written, f"{what}: the refusal was not written: {written[:300]!r}")


def wait_for_box(s, title, what):
    for _ in range(50):
        boxes = refusal_boxes(title)
        if boxes or not s.running():
            return boxes
        time.sleep(0.1)
    s.check(False, f"{what}: no window titled \"{title}\" appeared")
    return []


def test_copy_offered_in_a_message_box(s):
    """A block file of a name the editor cannot type, from a desktop
    launcher (standard error a file): a box asks "Open a copy as
    FORESTOL.BLK" or "Cancel". Closing it (as Cancel) ends the program with
    status 2 and no copy; Enter (the first button) makes the copy, opens the
    editor with it and leaves the original as it was."""
    refusal_tools_missing(s)
    block_file.write(s.path("forest-old.blk"), LD_CELLS)
    original = s.read("forest-old.blk")
    s.start(s.path("forest-old.blk"))
    boxes = wait_for_box(s, COPY_BOX_TITLE, "closed")
    if boxes:
        s.win = boxes[0]
        s.close_request()
    status = s.wait_for_exit(5)
    s.check(status == 2, f"closed: exit status {describe_status(status)}, expected 2")
    s.check(not os.path.exists(s.path("FORESTOL.BLK")), "closed: a copy was made")

    s.start(s.path("forest-old.blk"))
    boxes = wait_for_box(s, COPY_BOX_TITLE, "Enter")
    if not boxes:
        return
    s.win = boxes[0]
    s.xdotool("windowfocus", "--sync", s.win, what="cannot focus the box")
    s.press_key("Return")
    s.find_window()
    s.expect("the copy loaded", LOADED_LD_PICTURE)
    title = s.xdotool("getwindowname", s.win).strip()
    s.check(title == "Tamsel - FORESTOL.BLK", f"the title is {title!r}")
    s.expect_block_file("FORESTOL.BLK", LD_CELLS)
    s.check(s.read("forest-old.blk") == original, "the original changed")
    s.stop()


def test_copy_offered_on_a_terminal(s):
    """The same file started from a terminal (standard error on it): the
    question on the terminal and no box; the answer 2 (Cancel) typed there
    ends the program with status 2 and no copy. `script` gives the program a
    terminal of its own and passes the answer on to it."""
    refusal_tools_missing(s)
    block_file.write(s.path("forest-old.blk"), LD_CELLS)
    command = ["script", "-qec", shlex.join([*s.program, s.path("forest-old.blk")]), "/dev/null"]
    with open(s.path("stdout.txt"), "wb") as out:
        s.process = subprocess.Popen(command, cwd=s.folder, env=program_env({}), stdin=subprocess.PIPE, stdout=out,
                                     stderr=subprocess.STDOUT)
    time.sleep(0.5)
    s.check(not refusal_boxes(COPY_BOX_TITLE), "a message box appeared")
    s.process.stdin.write(b"2\n")
    s.process.stdin.flush()
    try:
        status = s.process.wait(timeout=10)
        s.check(status == 2, f"exit status {describe_status(status)}, expected 2")
    except subprocess.TimeoutExpired:
        s.check(False, "still running 10 s after the answer")
    s.stop()
    written = s.read("stdout.txt")
    s.check(b"1: Open a copy as FORESTOL.BLK" in written and b"2: Cancel" in written,
            f"the question was not on the terminal: {written[:400]!r}")
    s.check(not os.path.exists(s.path("FORESTOL.BLK")), "a copy was made")


def send_drop(s, x, y, *paths):
    """Files dropped on the window's screen point (x, y) through the X drag
    and drop protocol, as a file manager drops them."""
    s.run_tool([os.path.join(s.tools, "send_drop"), s.win, str(s.window_x(x)), str(s.window_y(y)), *paths], 10,
               "send_drop failed")


def test_drop_files(s):
    """Files dropped on the window through XDND: a block file from another
    folder is loaded (the editor then works there: a SAVE lands beside it);
    two files at once and a file of another kind are said in the PromptArea
    and change nothing; Ctrl+Z takes the load back."""
    if not os.path.exists(os.path.join(s.tools, "send_drop")):
        s.fail("send_drop is not built (it needs Xlib)")
    s.start_editor()
    os.makedirs(s.path("other place"))
    block_file.write(s.path("other place/LD5.BLK"), LD_CELLS)
    with open(s.path("notes.doc"), "wb") as f:
        f.write(b"some words\n")
    send_drop(s, 150, 150, s.path("notes.doc"))
    s.expect("a file of another kind: said, the grid empty",
             [f"message in the prompt area|360,290-560,303!={BLACK}", f"empty cell (0,0)|{cell(0, 0)}={BLACK}"])
    send_drop(s, 150, 150, s.path("other place/LD5.BLK"), s.path("notes.doc"))
    s.expect("two files: the grid still empty", [f"empty cell (0,0)|{cell(0, 0)}={BLACK}"])
    send_drop(s, 150, 150, s.path("other place/LD5.BLK"))
    s.expect("LD5.BLK dropped and loaded", LOADED_LD_PICTURE)
    title = s.xdotool("getwindowname", s.win).strip()
    s.check(title == "Tamsel - LD5.BLK", f"the title is {title!r}")
    s.open_prompt(lambda: s.click(*SAVE_FILE))
    s.type_text("sv")
    s.press_key("Return")
    s.expect("prompt cleared after saving", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    s.check(os.path.exists(s.path("other place/SV.BLK")), "the SAVE after the drop is not in the file's folder")
    s.xdotool("key", "ctrl+z")
    s.xdotool("key", "ctrl+z")
    s.expect("Ctrl+Z takes the load back", [f"empty cell (0,0)|{cell(0, 0)}={BLACK}"])
    s.stop()


def test_start_up(s):
    s.start_editor()
    s.note(s.layout())
    picture = [
        GRID_DRAWN,
        f"grid line at (300,10)|300,10={GREY}",
        f"grid corner (0,0)|0,0={GREY}",
        f"swatch 12 fill|{swatch_fill(12)}={RED}",
        f"swatch 15 fill up to the right edge|625,370-639,420={WHITE}",
        f"background right of the menu panel|545,100-639,275={BLACK}",
        f"prompt area|{PROMPT_AREA}={BLACK}",
        f"background below the title|0,464-639,479={BLACK}",
        f"empty cell (0,0)|{cell(0, 0)}={BLACK}",
    ]
    s.expect("start-up screen", picture + s.bars())

    # A window size that is no whole multiple of the screen: a smaller whole
    # factor, bars on all four sides, and clicks still land on the right
    # screen pixels.
    s.resize(1000, 700)
    s.measure()
    s.note("resized: " + s.layout())
    if not (s.scale == 1 and s.ox > 0 and s.oy > 0):
        s.fail(f"the resized window is {s.width}x{s.height}: no test of the bars")
    s.expect("letterboxed screen after resizing", picture + s.bars())
    s.pick_colour(9)
    s.paint_cell(10, 10)
    s.expect("painting in the letterboxed window", [
        f"cell (10,10) painted colour 9|{cell(10, 10)}=0,0,255",
        f"grid line left of cell (10,10)|100,100-100,110={GREY}",
        f"cell (11,10) left alone|{cell(11, 10)}={BLACK}",
        f"cell (10,11) left alone|{cell(10, 11)}={BLACK}",
    ])


def test_paint(s):
    s.start_editor()
    s.pick_colour(12)
    s.paint_cell(4, 7)
    s.expect("cell (4,7) painted with colour 12", [
        f"cell (4,7)|{cell(4, 7)}={RED}",
        f"thumbnail of block 0 pixel (315,38)|315,38={RED}",
        f"grid lines around cell (4,7)|40,70-50,70={GREY}",
        f"unpainted cell (5,7)|{cell(5, 7)}={BLACK}",
        f"unpainted thumbnail pixel (316,38)|316,38={BLACK}",
    ])

    # Dragging with the button held paints every cell the pointer crosses.
    s.move_to(65, 125)
    s.button_down()
    for x in (75, 85, 95, 105, 115):
        time.sleep(0.05)
        s.move_to(x, 125)
    time.sleep(0.1)
    s.button_up()
    s.expect("drag across cells (6..11,12)", [
        f"cells (6,12)..(11,12)|61,121-119,129!={BLACK}",
        f"cell (6,12)|{cell(6, 12)}={RED}", f"cell (8,12)|{cell(8, 12)}={RED}",
        f"cell (9,12)|{cell(9, 12)}={RED}", f"cell (11,12)|{cell(11, 12)}={RED}",
        f"cell (12,12) left alone|{cell(12, 12)}={BLACK}",
        f"thumbnail row of the drag|317,43-322,43={RED}",
    ])


def test_colour_level(s):
    s.start_editor()
    s.pick_colour(1)
    s.open_prompt(lambda: s.click(*RED_LEVEL))
    s.type_text("63")
    s.press_key("Return")
    s.expect("colour 1 with red level 63", [
        "ColourSample|122,303-140,348=255,0,182",
        f"swatch 1 fill|{swatch_fill(1)}=255,0,182",
        f"swatch 12 fill unchanged|{swatch_fill(12)}={RED}",
    ])


def test_save(s):
    s.start_editor()
    s.pick_block(3)
    s.pick_colour(12)
    s.paint_cell(2, 5)
    s.expect("cell (2,5) of block 3 painted", [f"cell (2,5)|{cell(2, 5)}={RED}"])
    s.open_prompt(lambda: s.click(*SAVE_FILE))
    s.type_text("ab12")
    s.press_key("Return")
    s.expect("prompt cleared after saving", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not os.path.exists(s.path("AB12.BLK")):
        s.fail(f"no AB12.BLK in {s.folder}: {' '.join(sorted(os.listdir(s.folder)))}")
    s.expect_block_file("AB12.BLK", ["3,2,5=12"])
    # The same cell found by its byte offset, written out by hand.
    byte = s.read("AB12.BLK")[5530]
    s.check(byte == 12, f"byte 5530 of AB12.BLK is {byte}, expected 12")


# What a block file with colour 5 at levels (10, 20, 30) in cell (0, 0) of
# block 0 shows once loaded.
LOADED_LD_PICTURE = [
    f"cell (0,0) in the loaded colour 5|{cell(0, 0)}=40,81,121",
    f"swatch 5 in the loaded colour|{swatch_fill(5)}=40,81,121",
    "thumbnail of block 0 pixel (311,31)|311,31=40,81,121",
    f"cell (1,0) still empty|{cell(1, 0)}={BLACK}",
    f"swatch 12 unchanged|{swatch_fill(12)}={RED}",
]
LD_CELLS = ["0,0,0=5", "pal:5=10,20,30"]


def test_load(s):
    s.start_editor()
    block_file.write(s.path("LD5.BLK"), LD_CELLS)
    s.open_prompt(lambda: s.click(*LOAD_FILE))
    s.type_text("ld5")
    s.press_key("Return")
    s.expect("LD5.BLK loaded", LOADED_LD_PICTURE + [f"prompt area cleared|{PROMPT_AREA}={BLACK}"])


def test_load_at_start(s):
    """`tamsel levels/Ld7.blk` from another folder: the editor starts in the
    file's folder with the file loaded and its name, in capitals, in the
    FileField; a save then lands in that folder."""
    os.makedirs(s.path("levels"))
    block_file.write(s.path("levels/Ld7.blk"), LD_CELLS)
    s.start_editor("levels/Ld7.blk")
    s.expect("Ld7.blk loaded at start-up", LOADED_LD_PICTURE + [
        f"the name LD7.BLK at columns 64..70|504,64-559,79!={BLACK}",
        f"blank after the name, columns 71..75|560,64-599,79={BLACK}",
        f"closing bracket moved to column 76 by the file's name|600,64-607,79!={BLACK}",
        f"prompt area empty|{PROMPT_AREA}={BLACK}",
    ])
    s.open_prompt(lambda: s.click(*SAVE_FILE))
    s.type_text("sv")
    s.press_key("Return")
    s.expect("prompt cleared after saving", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not os.path.exists(s.path("levels/SV.BLK")):
        s.fail(f"no SV.BLK in {s.path('levels')}: {os.listdir(s.folder)} {os.listdir(s.path('levels'))}")
    wrong = block_file.differences(s.path("levels/SV.BLK"), LD_CELLS)
    if wrong:
        s.fail("SV.BLK differs from the file loaded at start-up:", wrong)


def test_quit(s):
    s.start_editor()
    s.open_prompt(lambda: s.click(*QUIT))
    s.type_text("n")
    s.expect("Quit prompt gone after n", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not s.running():
        s.fail("the program ended after answering n")
    # Back to editing: a paint still works.
    s.pick_colour(12)
    s.paint_cell(1, 1)
    s.expect("painting after answering n", [f"cell (1,1)|{cell(1, 1)}={RED}"])

    s.open_prompt(lambda: s.click(*QUIT))
    s.quit_with_y()


def test_close_request(s):
    s.start_editor()
    s.open_prompt(s.close_request)
    s.type_text("n")
    s.expect("Quit prompt gone after n", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not s.running():
        s.fail("the program ended after answering n to the close request")

    s.open_prompt(s.close_request)
    s.quit_with_y()


IDLE_SECONDS = 10
IDLE_BOUND_PERCENT = 5


def test_idle_cpu(s):
    s.start_editor()
    time.sleep(0.5)
    hz = os.sysconf("SC_CLK_TCK")
    before, started = s.cpu_ticks(), time.monotonic()
    time.sleep(IDLE_SECONDS)
    after, seconds = s.cpu_ticks(), time.monotonic() - started
    if not s.running():
        s.fail("the program ended while idle")
    percent = 100 * (after - before) / hz / seconds
    s.note(f"idle CPU: {after - before} ticks of 1/{hz} s in {seconds:.1f} s = {percent:.2f} %")
    s.check(percent <= IDLE_BOUND_PERCENT, f"idle CPU {percent:.2f} % is above {IDLE_BOUND_PERCENT} %")


# ---- stress: the window changing under a drag, the pointer leaving, keys and
# close requests arriving at awkward moments

# A drag along row 12 with the window resized, unmapped and mapped, and
# minimized between moves.
RESIZE_DRAG_ROW, RESIZE_DRAG_FIRST, RESIZE_DRAG_LAST = 12, 3, 15
RESIZE_DRAG_STEPS = [
    ("move", 3), ("press",), ("move", 4),
    ("size", 760, 730), ("move", 5), ("move", 6),
    ("size", 1400, 970), ("move", 7), ("move", 8),
    ("size", 1000, 740), ("move", 9), ("move", 10),
    ("unmap",), ("move", 11), ("minimize",), ("move", 12),
    ("size", 1400, 980), ("move", 13), ("move", 14), ("move", 15),
    ("release",),
]


def test_resize_while_painting(s):
    """The window keeps its place (no window manager), so the resting
    pointer keeps its window pixel; each size is chosen so that this pixel
    lies over a cell of row 12 that the drag has already painted, under both
    the old and the new layout. The cells painted are then the cells moved
    to, whether or not the program hears of the pointer's place in the new
    layout before the next move."""
    s.start_editor()
    s.pick_colour(12)
    row, first, last = RESIZE_DRAG_ROW, RESIZE_DRAG_FIRST, RESIZE_DRAG_LAST
    visited = set()
    asked = None  # the size asked for, checked after the next move
    pointer = None  # where the last move put the pointer in the window
    for step in RESIZE_DRAG_STEPS:
        kind = step[0]
        if kind == "move":
            if asked is None:
                time.sleep(0.03)
            pointer = (s.window_x(10 * step[1] + 5), s.window_y(10 * row + 5))
            s.move_in_window(*pointer)
            visited.add((step[1], row))
            if asked is not None:
                s.measure()
                if (s.width, s.height) != asked:
                    s.fail(f"asked for a {asked[0]}x{asked[1]} window, got {s.width}x{s.height}")
                # Painted so far: the cells visited; the rest of the row's
                # path is still to come; nothing else.
                unvisited = {(k, row) for k in range(first, last + 1)} - visited
                s.expect(f"drawn at scale {s.scale} in the {s.width}x{s.height} window, mid-drag",
                         [GRID_DRAWN, f"swatch 15|{swatch_fill(15)}={WHITE}"] +
                         grid_checks(RED, visited, unvisited) + s.bars())
                asked = None
        elif kind == "press":
            s.button_down()
        elif kind == "release":
            time.sleep(0.1)
            s.button_up()
        elif kind == "size":
            # The next move follows at once, so that its motion may reach the
            # program together with the news of the new size; the picture and
            # the size are checked after it.
            width, height = step[1], step[2]
            asked = (width, height)
            s.layout_for(width, height)
            sx, sy = s.screen_x(pointer[0]), s.screen_y(pointer[1])
            if sx >= 300 or sy // 10 != row or (sx // 10, row) not in visited:
                s.fail(f"test set-up: in a {width}x{height} window the resting pointer would be over screen"
                       f" ({sx},{sy}), not a painted cell of row {row}")
            s.resize(width, height, what=f"cannot resize to {width}x{height}")
        elif kind == "unmap":
            # No window manager: unmapping and mapping again is what
            # minimizing and restoring amount to. The picture must come back
            # whole, so it is compared with the one from just before.
            s.expect("cells painted before unmapping", [f"cell (10,{row})|{cell(10, row)}={RED}"])
            before = s.last_shot()
            s.xdotool("windowunmap", "--sync", s.win, what="cannot unmap the window")
            time.sleep(0.2)
            if not s.running():
                s.fail("the program ended while its window was unmapped")
            s.xdotool("windowmap", "--sync", s.win, what="cannot map the window")
            s.expect_same_picture("the whole picture drawn again after mapping", before)
        elif kind == "minimize":
            # An iconify request goes to the window manager; with none, the
            # window should stay as it is. Give a manager time to act.
            s.xdotool("windowminimize", s.win, what="xdotool windowminimize failed")
            time.sleep(0.3)
            if s.win in s.own_windows():
                s.note("windowminimize without a window manager: the window stays mapped")
            else:
                s.note("windowminimize unmapped the window; mapping it again")
                s.xdotool("windowmap", "--sync", s.win, what="cannot map the window")

    painted = {(c, row) for c in range(first, last + 1)}
    s.expect(f"exactly cells ({first}..{last},{row}) painted after the drag", grid_checks(RED, painted) + s.bars() + [
        f"thumbnail row of the drag|{311 + first},{31 + row}-{311 + last},{31 + row}={RED}",
        f"thumbnail left of the drag|{310 + first},{31 + row}={BLACK}",
        f"thumbnail right of the drag|{312 + last},{31 + row}={BLACK}",
    ])
    s.save_and_check("drag", [f"0,{c},{row}=12" for c in range(first, last + 1)])


# Press over the grid, drag out of the window past an edge, release out
# there, come back over the grid without the button, then click a cell. Each
# case: the edge, the cells of the drag (the button goes down over the
# first), the cells crossed on the way back and the cell clicked. The click
# comes after the way back in the program's queue, so once it shows, the way
# back has been seen too.
LEAVE_CASES = [
    ("right", [(4, 8), (5, 8), (6, 8)], [(20, 8), (12, 8), (7, 8), (6, 9)], (25, 3)),
    ("bottom", [(10, 20), (10, 21), (10, 22)], [(10, 28), (10, 25), (10, 23), (11, 21)], (25, 5)),
]


def test_pointer_leaves_with_button_held(s):
    s.start_editor()
    g = s.geometry()
    screen_w, screen_h = (int(v) for v in s.xdotool("getdisplaygeometry").split())
    s.note(f"window {s.width}x{s.height} at {g['X']},{g['Y']} on a {screen_w}x{screen_h} X screen")
    s.pick_colour(12)
    painted = []
    for side, drag, back, clicked in LEAVE_CASES:
        if side == "right":
            ex, ey = s.width + 150, s.window_y(10 * drag[-1][1] + 5)
        else:
            ex, ey = s.window_x(10 * drag[-1][0] + 5), s.height + 60
        if g["X"] + ex >= screen_w or g["Y"] + ey >= screen_h:
            s.fail(f"test set-up: no room on the X screen past the window's {side} edge")
        s.move_to_cell(*drag[0])
        time.sleep(0.05)
        s.button_down()
        for c, r in drag[1:]:
            time.sleep(0.03)
            s.move_to_cell(c, r)
        time.sleep(0.03)
        s.move_in_window(ex, ey)
        time.sleep(0.1)
        s.button_up()
        time.sleep(0.1)
        for c, r in back:
            s.move_to_cell(c, r)
            time.sleep(0.05)
        s.paint_cell(*clicked)
        painted += drag + [clicked]
        s.expect(f"after leaving past the {side} edge and coming back: the drag's cells and the click's painted,"
                 " no other", grid_checks(RED, set(painted)))
    s.save_and_check("leave", [f"0,{c},{r}=12" for c, r in painted])


QUIT_QUESTION = f"Quit? (Y/N) text|432,288-519,303!={BLACK}"


def test_close_during_prompt(s):
    """A close request while the SAVE prompt waits is held until the save
    ends; then the Quit question comes."""
    s.start_editor()
    s.pick_block(2)
    s.pick_colour(12)
    s.paint_cell(7, 9)
    s.expect("cell (7,9) of block 2 painted", [f"cell (7,9)|{cell(7, 9)}={RED}"])
    s.open_prompt(lambda: s.click(*SAVE_FILE))
    # send_close_request has the server deliver its message before it
    # returns, so the keys typed next come after it.
    s.close_request()
    s.type_text("held7")
    s.press_key("Return")
    s.expect("the Quit question after the save", [QUIT_QUESTION, f"save prompt gone|352,288-431,310={BLACK}"])
    s.expect_block_file("HELD7.BLK", ["2,7,9=12"])
    time.sleep(0.2)
    s.type_text("n")
    s.expect("Quit prompt gone after n", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not s.running():
        s.fail("the program ended after answering n")
    s.paint_cell(8, 9)
    s.expect("painting after answering n", [f"cell (8,9)|{cell(8, 9)}={RED}"])

    s.open_prompt(s.close_request)
    s.expect("the Quit question after the second close request", [QUIT_QUESTION])
    s.quit_with_y()


def test_keys_hammered_during_save(s):
    """A name and Return, then at once about a hundred more keys: the save
    takes the name only, and the keys after Return, dropped by the poll,
    reach neither the screen nor the next prompt."""
    s.start_editor()
    s.pick_block(5)
    s.pick_colour(12)
    s.paint_cell(3, 4)
    s.paint_cell(28, 27)
    s.expect("cells (3,4) and (28,27) of block 5 painted",
             [f"cell (3,4)|{cell(3, 4)}={RED}", f"cell (28,27)|{cell(28, 27)}={RED}"])
    s.open_prompt(lambda: s.click(*SAVE_FILE))

    # No command key among them (H, V, R, T, B, the arrows, Delete, F1): a key
    # that arrives after the prompt has ended is the poll's to act on.
    burst = "a 7 Return q Escape 3 BackSpace z Return 0 x BackSpace Escape m 9 Return".split()
    while len(burst) < 100:
        burst += "g 4 Return Escape k BackSpace 1 w".split()
    s.xdotool("key", "--delay", 5, "h", "m", "4", "Return", *burst, timeout=20,
              what="xdotool could not type the keys")
    s.note(f"typed hm4, Return and {len(burst)} more keys")

    # The click comes after the keys in the program's queue: once it has
    # painted, every key has been taken.
    s.paint_cell(15, 15)
    s.expect("painting after the keys, the prompt area clear",
             [f"cell (15,15)|{cell(15, 15)}={RED}", f"prompt area|{PROMPT_AREA}={BLACK}"])
    s.expect_block_file("HM4.BLK", ["5,3,4=12", "5,28,27=12"])
    others = sorted(name for name in os.listdir(s.folder)
                    if name not in ("HM4.BLK", "stdout.txt", "stderr.txt") and not name.startswith("shot-"))
    if others:
        s.fail("files besides HM4.BLK in the folder: " + " ".join(others))

    # The LOAD prompt must start empty: a known name typed into it loads.
    block_file.write(s.path("KN2.BLK"), ["5,0,0=9", "5,29,29=9", "pal:9=63,32,0"])
    s.open_prompt(lambda: s.click(*LOAD_FILE))
    s.type_text("kn2")
    s.press_key("Return")
    s.expect("KN2.BLK loaded", [
        f"cell (0,0) in the loaded colour 9|{cell(0, 0)}=255,130,0",
        f"cell (29,29) in the loaded colour 9|{cell(29, 29)}=255,130,0",
        f"cell (3,4) empty as in KN2.BLK|{cell(3, 4)}={BLACK}",
        f"cell (15,15) empty as in KN2.BLK|{cell(15, 15)}={BLACK}",
        f"prompt area cleared|{PROMPT_AREA}={BLACK}",
    ])


def test_arrow_key_at_quit(s):
    """A key without a character reaches a prompt as two codes, 0 and its
    scan code. The Quit question takes one key: the 0 of an arrow. The scan
    code that is left belongs to the same key press and must not turn up in
    the next prompt as a letter (Up is 72, "H")."""
    s.start_editor()
    s.pick_colour(12)
    s.paint_cell(6, 6)
    s.open_prompt(lambda: s.click(*QUIT))
    s.press_key("Up")
    s.expect("Quit prompt gone after an arrow key", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not s.running():
        s.fail("the program ended after an arrow key at the Quit question")
    s.save_and_check("ab", ["0,6,6=12"])
    left = sorted(name for name in os.listdir(s.folder) if name.endswith(".BLK"))
    s.check(left == ["AB.BLK"], f"block files in the folder: {' '.join(left)}, expected AB.BLK alone")


def test_keys_without_a_character_in_prompts(s):
    """Cursor and function keys in a prompt type nothing: taken as a letter,
    the scan code after their 0 made Left, Left, Delete in a name "KKS" and
    Up in a level field "H"."""
    s.start_editor()
    s.pick_colour(12)
    s.paint_cell(6, 6)
    s.open_prompt(lambda: s.click(*SAVE_FILE))
    s.type_text("tre")
    s.xdotool("key", "--delay", 40, "Left", "Left", "Delete", "Home", "Up", "F1", what="xdotool could not type the keys")
    s.type_text("es")
    s.press_key("Return")
    s.expect("prompt cleared after saving", [f"prompt area|{PROMPT_AREA}={BLACK}"])
    left = sorted(name for name in os.listdir(s.folder) if name.endswith(".BLK"))
    s.check(left == ["TREES.BLK"], f"block files in the folder: {' '.join(left)}, expected TREES.BLK alone")
    s.expect_block_file("TREES.BLK", ["0,6,6=12"])

    s.pick_colour(1)
    s.open_prompt(lambda: s.click(*RED_LEVEL))
    s.type_text("6")
    s.press_key("Up")
    s.type_text("3")
    s.press_key("Return")
    s.expect("colour 1 with red level 63 (6, Up, 3)", ["ColourSample|122,303-140,348=255,0,182"])


def test_escape_at_prompts(s):
    """Escape at a file or level prompt is as if the command had not been
    chosen: the same picture as before the click (the PromptArea, the
    FileField, the levels), the same title, no file written or read. At the
    Quit question it is N."""
    s.start_editor()
    s.pick_colour(12)
    s.paint_cell(6, 6)
    s.save_and_check("one", ["0,6,6=12"])
    s.paint_cell(7, 7)
    block_file.write(s.path("TWO.BLK"), ["0,0,0=9", "pal:12=10,20,30"])
    title = s.xdotool("getwindowname", s.win).strip()
    s.check(title == "*Tamsel - ONE.BLK", f"title {title!r} before the prompts, expected '*Tamsel - ONE.BLK'")
    for what, place, typed in [("SAVE FILE", SAVE_FILE, "two"), ("LOAD FILE", LOAD_FILE, "two"),
                               ("the red level", RED_LEVEL, "5"), ("QUIT", QUIT, "")]:
        s.move_to(600, 460)  # off the grid, where no readout follows it
        s.expect(f"cell (7,7) painted, before {what}", [f"cell (7,7)|{cell(7, 7)}={RED}"])
        before = s.last_shot()
        s.open_prompt(lambda: s.click(*place))
        if typed:
            s.type_text(typed)
        s.press_key("Escape")
        s.expect_same_picture(f"Escape at {what}: the picture as before", before)
        if not s.running():
            s.fail(f"the program ended after Escape at {what}")
        title = s.xdotool("getwindowname", s.win).strip()
        s.check(title == "*Tamsel - ONE.BLK", f"title {title!r} after Escape at {what}")
    left = sorted(name for name in os.listdir(s.folder) if name.endswith(".BLK"))
    s.check(left == ["ONE.BLK", "TWO.BLK"], f"block files in the folder: {' '.join(left)}")
    s.expect_block_file("ONE.BLK", ["0,6,6=12"])
    s.save_and_check("three", ["0,6,6=12", "0,7,7=12"])


# Each layout and the keys as xdotool names them there: the key labelled H,
# Ctrl with the key labelled Z, and Ctrl with the key labelled Y; then
# Ctrl with a key at the place of a QWERTY Z that is some other Latin letter
# in the layout (so a command that followed the place would take it), or None.
LAYOUT_CASES = [
    ("ru", "Cyrillic_er", "ctrl+Cyrillic_ya", "ctrl+Cyrillic_en", None),
    ("fr", "h", "ctrl+z", "ctrl+y", "ctrl+w"),
    ("de", "h", "ctrl+z", "ctrl+y", None),
]


def test_keyboard_layouts(s):
    """The letter commands follow the layout (Ctrl+Z on AZERTY or QWERTZ is
    the key labelled Z); on a layout without Latin letters (Russian) they
    are the keys at the letters' places."""
    if shutil.which("setxkbmap") is None:
        s.fail("setxkbmap is missing (package x11-xkb-utils)")
    base = s.folder
    try:
        for layout, h, undo, redo, other in LAYOUT_CASES:
            # A folder each: an editor ended with unsaved work leaves its
            # copy to be offered to the next one started in its folder.
            s.folder = os.path.join(base, layout)
            os.makedirs(s.folder)
            s.run_tool(["setxkbmap", layout], 5, f"setxkbmap {layout} failed")
            s.start_editor()
            s.pick_colour(12)
            s.paint_cell(0, 0)
            s.expect(f"{layout}: cell (0,0) painted", [f"cell (0,0)|{cell(0, 0)}={RED}"])
            s.press_key(h)
            flipped = [f"cell (29,0)|{cell(29, 0)}={RED}", f"cell (0,0)|{cell(0, 0)}={BLACK}"]
            s.expect(f"{layout}: {h} flips the block", flipped)
            s.press_key(undo)
            s.expect(f"{layout}: {undo} undoes the flip",
                     [f"cell (0,0)|{cell(0, 0)}={RED}", f"cell (29,0)|{cell(29, 0)}={BLACK}"])
            if other:
                # Undoing the paint too, it would leave nothing for the redo
                # below but the paint.
                s.press_key(other)
            s.press_key(redo)
            s.expect(f"{layout}: {other + ' does nothing, ' if other else ''}{redo} redoes the flip", flipped)
            s.stop()
    finally:
        s.folder = base
        subprocess.run(["setxkbmap", "us"], capture_output=True, timeout=5)


def test_minimum_size(s):
    """The window asks the desktop for at least 640 x 480, the screen at
    scale 1, so that no part of the screen is out of reach. (The test server
    has no window manager that would hold a resize to it.)"""
    s.start_editor()
    hints = s.run_tool(["xprop", "-id", s.win, "WM_NORMAL_HINTS"], 5, "xprop failed")
    found = re.search(r"minimum size: (\d+) by (\d+)", hints)
    s.check(found is not None and (int(found[1]), int(found[2])) == (640, 480),
            f"the window's minimum size: {found[0] if found else 'none'}, expected 640 by 480",
            hints.splitlines())


def test_ctrl_c(s):
    """Ctrl+C in the launching terminal is SIGINT to the program: it ends at
    once, even while a prompt waits, and writes nothing."""
    s.start_editor()
    s.open_prompt(lambda: s.click(*SAVE_FILE))
    s.process.send_signal(signal.SIGINT)
    status = s.wait_for_exit(5)
    # A shell reports an end by SIGINT as status 130.
    s.check(status in (-signal.SIGINT, 128 + signal.SIGINT),
            f"exit status {describe_status(status)} after SIGINT, expected an end by the signal")
    s.check(s.read("stdout.txt") == b"", f"stdout after Ctrl+C: {s.read('stdout.txt')[:200]!r}")


def farewell_problems(out, columns):
    """What is wrong with the farewell `out` written to a terminal of
    `columns` columns. 80 columns and more: the screen cleared, the rows in
    terminal colours on a black background, the attributes reset and the
    cursor left at row 14, column 1. Narrower: the plain rows, each cut at the
    width, no escape codes."""
    problems = []
    if FRAME not in out or FAREWELL_TITLE not in out:
        problems.append("the frame or the title is missing")
    if columns >= 80:
        start = "\x1b[2J\x1b[H\x1b[40m"
        if not out.startswith(start):
            problems.append(f"does not start by clearing the screen and setting the black background: {out[:30]!r}")
        if not out.rstrip("\r\n").endswith("\x1b[0m\x1b[14;1H"):
            problems.append(f"does not end with the attributes reset and the cursor at row 14, column 1: {out[-40:]!r}")
        codes = re.findall(r"\x1b\[(\d+)m", out)
        backgrounds = [c for c in codes if c.startswith("4") or c.startswith("10")]
        if backgrounds != ["40"]:
            problems.append(f"background codes {backgrounds}: expected 40 once")
        colours = set(codes) - {"0", "40"}
        if len(colours) < 3:
            problems.append(f"text colours used: {sorted(colours)}, expected the frame's, the notice's and the"
                            " contact block's")
    else:
        if "\x1b" in out:
            problems.append(f"escape codes in the plain form: {out[:60]!r}")
        # The terminal's own output processing turns "\n" into "\r\n".
        lines = re.split(r"\r*\n", out)
        if lines[-1] != "":
            problems.append(f"does not end with a line break: {out[-20:]!r}")
        lines = lines[:-1]
        if len(lines) != 13:
            problems.append(f"{len(lines)} lines, expected the 13 rows of the screen")
        long = [i + 1 for i, line in enumerate(lines) if len(line) > columns]
        if long:
            problems.append(f"lines longer than {columns} characters: {long}")
        if not lines or lines[0] != FRAME * columns:
            problems.append(f"the top bar is not cut at {columns}: {lines[0] if lines else None!r}")
        if any(line != line.rstrip() for line in lines):
            problems.append("lines with trailing blanks")
    return problems


FAREWELL_TERMINAL_COLUMNS = [100, 60]


def test_farewell_on_a_terminal(s):
    """With a terminal on standard output the farewell screen is drawn there.
    `script` gives the program a terminal of its own, of the width given."""
    by_title = s.by_title
    s.by_title = True  # the program runs under `script`
    try:
        for columns in FAREWELL_TERMINAL_COLUMNS:
            s.start(command=["script", "-qfec", f"stty cols {columns} && exec {shlex.join(s.program)}", "/dev/null"])
            s.find_window()
            s.expect("start-up screen drawn", [GRID_DRAWN])
            s.xdotool("windowfocus", "--sync", s.win, what="cannot focus the window")
            s.open_prompt(lambda: s.click(*QUIT))
            s.type_text("y")
            status = s.wait_for_exit(5)
            if status != 0:
                s.fail(f"{columns} columns: exit status {describe_status(status)} after Y, expected 0")
            kept = s.path(f"stdout-{columns}.txt")
            shutil.copy(s.path("stdout.txt"), kept)
            with open(kept, encoding="utf-8", newline="") as f:
                out = f.read()
            problems = farewell_problems(out, columns)
            s.check(not problems, f"the farewell on a terminal of {columns} columns differs (stdout: {kept})",
                    problems)
    finally:
        s.by_title = by_title


def test_farewell_to_a_closed_pipe(s):
    """The farewell written to a pipe whose reader has gone (a pager quit
    before the program): lost, and the program still ends with status 0."""
    s.start_editor(closed_pipe=True)
    s.open_prompt(lambda: s.click(*QUIT))
    s.type_text("y")
    status = s.wait_for_exit(5)
    s.check(status == 0,
            f"exit status {describe_status(status)} after Y with no reader on standard output, expected 0")


# ---- the pointer outside the picture

def letterbox_window(s):
    """Makes the window 1000 x 700: scale 1 and a black border on every side."""
    s.resize(1000, 700)
    s.measure()
    if not (s.scale == 1 and s.ox >= 100 and s.oy >= 100):
        s.fail(f"test set-up: the resized {s.layout()}: no border")
    s.expect("letterboxed screen", [GRID_DRAWN, f"swatch 12 fill|{swatch_fill(12)}={RED}"])


# Clicks in the black border, each at a screen position off the screen (the
# nearest screen edge is a grid cell or a swatch): none may act.
BORDER_CLICKS = [
    ("left of cell (0,15)", (-40, 155)),
    ("above cell (15,0)", (155, -30)),
    ("beside cell (0,0)", (-40, -30)),
    ("left of swatch 0", (-40, 390)),
    ("right of swatch 15", (700, 390)),
]


def test_border_click(s):
    s.start_editor()
    letterbox_window(s)
    s.pick_colour(12)
    for _, at in BORDER_CLICKS:
        s.click(*at)
    # The click comes after the others in the program's queue: once it has
    # painted, the border clicks have been taken too.
    s.paint_cell(3, 3)
    s.expect("after the border clicks only cell (3,3) painted, in colour 12", grid_checks(RED, {(3, 3)}) + s.bars() + [
        f"swatch 15 fill|{swatch_fill(15)}={WHITE}", f"swatch 0 fill|{swatch_fill(0)}={BLACK}"])


# Drags that leave the picture with the button held, in the letterboxed
# window: "c,r" moves to the middle of grid cell (c, r), "@x,y" to screen
# position (x, y) off the screen (in the border, or beyond the window),
# "down" and "up" press and release. Each case: its steps, then the cells
# painted, which end with a click that shows when the steps have been taken.
DRAG_CASES = [
    ("into the border and back",
     "3,10 down 2,10 1,10 @-40,105 @-40,145 @-40,185 1,18 2,18 up 25,1 down up",
     "3,10 2,10 1,10 1,18 2,18 25,1"),
    ("out of the window, released out there",
     "5,4 down 5,3 5,2 @55,-200 @95,-200 9,2 9,3 @95,-200 up 9,2 9,3 10,3 25,3 down up",
     "5,4 5,3 5,2 9,2 9,3 25,3"),
]


def pairs(text):
    return [tuple(int(v) for v in word.split(",")) for word in text.split()]


def test_drag_out_and_back(s):
    s.start_editor()
    letterbox_window(s)
    g = s.geometry()
    s.pick_colour(12)
    painted = set()
    for what, steps, cells in DRAG_CASES:
        for step in steps.split():
            if step == "down":
                time.sleep(0.05)
                s.button_down()
            elif step == "up":
                time.sleep(0.1)
                s.button_up()
            elif step.startswith("@"):
                (x, y), = pairs(step[1:])
                wx, wy = s.window_x(x), s.window_y(y)
                if g["X"] + wx < 0 or g["Y"] + wy < 0:
                    s.fail(f"test set-up: window pixel ({wx},{wy}) is off the X screen")
                time.sleep(0.05)
                s.move_in_window(wx, wy)
            else:
                time.sleep(0.05)
                s.move_to_cell(*pairs(step)[0])
        painted.update(pairs(cells))
        s.expect(f"{what}: only the cells of the drag inside the picture painted",
                 grid_checks(RED, painted) + s.bars())


# A close request while the Quit question waits is answered by it: after N
# the editor goes on, without asking again. Each case: what asks the
# question; a second close request follows while it waits.
DOUBLE_CLOSE_CASES = [
    ("QUIT clicked, then the close button", lambda s: s.click(*QUIT)),
    ("the close button twice", lambda s: s.close_request()),
]


def test_double_close(s):
    s.start_editor()
    s.pick_colour(12)
    for column, (what, ask) in enumerate(DOUBLE_CLOSE_CASES, start=4):
        s.open_prompt(lambda: ask(s))
        s.close_request()
        time.sleep(0.2)
        s.type_text("n")
        s.paint_cell(column, 4)
        s.expect(f"{what}, then N: back to painting, no second question",
                 [f"cell ({column},4) painted|{cell(column, 4)}={RED}", f"prompt area|{PROMPT_AREA}={BLACK}"])
    if not s.running():
        s.fail("the program ended after answering N")
    s.open_prompt(s.close_request)
    s.close_request()
    time.sleep(0.2)
    s.quit_with_y()


# 100,000 motion events as fast as the X server takes them, with the button
# up and then held (painting at every poll): the program's memory, at its
# peak, stays within a few MB of what it had before.
FLOOD_COUNT = 100000
FLOOD_BOUND_KB = 12288


def built_with_address_sanitizer(program):
    run = subprocess.run(["ldd", program[-1]], capture_output=True, text=True)
    return "libasan" in run.stdout


def test_motion_flood(s):
    s.start_editor()
    s.pick_colour(12)
    s.paint_cell(1, 1)
    s.expect("cell (1,1) painted", [f"cell (1,1)|{cell(1, 1)}={RED}"])
    before = s.memory_kb("VmRSS")
    painted = {(1, 1)}
    for held in (False, True):
        if held:
            s.move_to_cell(2, 2)
            time.sleep(0.05)
            s.button_down()
            painted |= {(2, 2), (25, 25)}
        started = time.monotonic()
        s.run_tool([os.path.join(s.tools, "send_motion_flood"), s.win, str(FLOOD_COUNT),
                    str(s.window_x(25)), str(s.window_y(25)), str(s.window_x(255)), str(s.window_y(255))],
                   60, "send_motion_flood failed")
        s.note(f"{FLOOD_COUNT} motion events (button {'held' if held else 'up'}) sent in"
               f" {time.monotonic() - started:.2f} s")
        if held:
            time.sleep(0.1)
            s.button_up()
        # The click comes after the flood in the program's queue. A slow
        # build may take a while to work through the flood: the picture is
        # checked once the program has used no CPU for 0.3 s.
        s.paint_cell(28, 27 + held)
        s.wait_until_idle(60)
        s.note(f"idle again after {time.monotonic() - started:.2f} s")
        painted.add((28, 27 + held))
        s.expect("the click after the flood painted", grid_checks(RED, painted))
    peak, after = s.memory_kb("VmHWM"), s.memory_kb("VmRSS")
    s.note(f"memory: {before} kB before, peak {peak} kB, {after} kB after (bound: {FLOOD_BOUND_KB} kB above before)")
    # AddressSanitizer holds freed blocks back (its quarantine, 256 MB) to
    # catch their use: the memory of such a build is the sanitizer's.
    if built_with_address_sanitizer(s.program):
        s.note("built with AddressSanitizer: the memory bound is not checked")
        return
    s.check(peak - before <= FLOOD_BOUND_KB,
            f"the peak is {peak - before} kB above the memory before the flood, more than {FLOOD_BOUND_KB} kB")


# Every test, in the order they run; a new test is a function above and its
# name here.
ALL_TESTS = [
    test_no_display, test_refusal_in_a_message_box, test_refusal_on_stderr_only, test_copy_offered_in_a_message_box,
    test_copy_offered_on_a_terminal, test_drop_files,
    test_start_up, test_paint, test_colour_level, test_save, test_load, test_load_at_start,
    test_quit, test_close_request, test_idle_cpu, test_resize_while_painting, test_pointer_leaves_with_button_held,
    test_close_during_prompt, test_keys_hammered_during_save, test_arrow_key_at_quit,
    test_keys_without_a_character_in_prompts, test_escape_at_prompts, test_keyboard_layouts, test_minimum_size,
    test_ctrl_c,
    test_farewell_on_a_terminal, test_farewell_to_a_closed_pipe, test_border_click, test_drag_out_and_back,
    test_double_close, test_motion_flood,
]


if __name__ == "__main__":
    sys.exit(run_tests(sys.argv[1:], ALL_TESTS, description=__doc__))
