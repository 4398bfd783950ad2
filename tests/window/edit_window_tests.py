#!/usr/bin/env python3
"""The editing tools in the real window: the right button, a Shift and a Ctrl
press, H, T held and released, Shift+T and paints in the standing preview's
copies at both scales, lines and rectangles dragged with L, U and Shift+U
held (and one dropped by Escape), F1 and back, Ctrl+C in one editor with
Ctrl+V in a second one through the desktop's clipboard, and the board: B and
back, drags that put blocks on it and empty places, H on a placed block,
and its file NAME.BRD saved and loaded beside the block file.

usage: edit_window_tests.py PATH/TO/tamsel PATH/TO/expected_screen [TEST...]

Each test starts tamsel on a private Xvfb in a fresh folder with a fixture
block file loaded, drives it with xdotool (real XTEST input), and compares
the window, pixel for pixel, with the screen that the editor's own core
draws after the same input (expected_screen replays it on the scripted
backend). On a failure the work folder is kept (screenshots as PNG beside the
expected picture) and its path printed. Exits 0 when every test passes.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import block_file  # noqa: E402
from private_display import program_env, run_suite  # noqa: E402

SCREEN_W, SCREEN_H = 640, 480
PITCH = 10
PLACE = 30  # a place of the board: one block at 1 pixel a cell
FIXTURE_NAME = "FIXTURE.BLK"
REST = (500, 460)  # a place on the screen where the pointer reaches nothing
SHIFT, CTRL = 1, 2
EXTENDED = 256
SCAN = {"F1": 59, "Escape": 1}


def fixture_cells():
    """Block 0: a region of colour 5 with a cell through a side and one at a
    corner, different corners, a cell of colour 1, a stripe of colour 12."""
    cells = {}
    for c in range(2, 6):
        for r in range(2, 5):
            cells[(c, r)] = 5
    cells.update({(2, 5): 5, (6, 5): 5, (10, 10): 5, (0, 0): 9, (1, 0): 4, (29, 0): 7, (0, 29): 3,
                  (29, 29): 12, (15, 20): 1})
    for c in range(12, 20):
        cells[(c, 25)] = 12
    return cells


def write_fixture(path, cells):
    words = block_file.expected_words([f"0,{c},{r}={v}" for (c, r), v in cells.items()])
    with open(path, "wb") as f:
        f.write(struct.pack(f"<{len(words)}H", *words))


def cell_centre(c, r):
    return PITCH * c + PITCH // 2, PITCH * r + PITCH // 2


def place_centre(i, j):
    """The middle of place (i, j) of the board."""
    return PLACE * i + PLACE // 2, PLACE * j + PLACE // 2


class Failure(Exception):
    pass


class Editor:
    """One tamsel in its folder, with the session of input sent to it so far
    (the events expected_screen replays)."""

    def __init__(self, binary, folder, block=FIXTURE_NAME):
        self.folder = folder
        self.session = []
        self.block = block
        self.pointer = None
        env = program_env()
        args = [binary] + ([block] if block else [])
        self.out = open(os.path.join(folder, "stdout.txt"), "wb")
        self.err = open(os.path.join(folder, "stderr.txt"), "wb")
        self.process = subprocess.Popen(args, cwd=folder, env=env, stdout=self.out, stderr=self.err)
        self.window = self.find_window()
        self.measure()
        self.focus()
        self.move(*REST)

    # ---- the window ----------------------------------------------------------------

    def find_window(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"tamsel ended ({self.process.returncode}) before its window appeared")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   capture_output=True, text=True, timeout=5).stdout.split()
            for window in found:
                w, h = self.geometry(window)
                if w >= SCREEN_W and h >= SCREEN_H:
                    return window
            time.sleep(0.1)
        raise Failure("no visible window of at least 640x480 within 10 s")

    @staticmethod
    def geometry(window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                             text=True, timeout=5).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def measure(self):
        self.width, self.height = self.geometry(self.window)
        self.scale = max(1, min(self.width // SCREEN_W, self.height // SCREEN_H))
        self.ox = (self.width - SCREEN_W * self.scale) // 2
        self.oy = (self.height - SCREEN_H * self.scale) // 2

    def focus(self):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], timeout=5, check=True)
        time.sleep(0.15)

    def screen(self, name):
        """The window's picture as the 640 x 480 screen's RGB bytes."""
        raw = os.path.join(self.folder, name + ".rgb")
        subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:" + raw], timeout=10, check=True,
                       stderr=subprocess.DEVNULL)
        data = open(raw, "rb").read()
        if len(data) != self.width * self.height * 3:
            raise Failure(f"screenshot of {len(data)} bytes for a {self.width}x{self.height} window")
        out = bytearray()
        s = self.scale
        for y in range(SCREEN_H):
            start = ((self.oy + y * s) * self.width + self.ox) * 3
            row = data[start:start + SCREEN_W * s * 3]
            out += row if s == 1 else b"".join(row[i:i + 3] for i in range(0, len(row), 3 * s))
        return bytes(out)

    # ---- input: sent to the window and noted for the replay ----------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], timeout=5, check=True)

    def move(self, x, y):
        s = self.scale
        # Without --sync: xdotool's --sync waits for the pointer to move,
        # which it never does when it is there already.
        self.xdotool("mousemove", "--window", self.window, self.ox + x * s + s // 2, self.oy + y * s + s // 2)
        time.sleep(0.1)
        self.pointer = (x, y)
        self.session.append(f"q {x} {y} 0 0 0")

    def click(self, x, y, button=1, modifiers=0, keys=()):
        """A press and release at (x, y), with modifier keys held around it."""
        self.move(x, y)
        for key in keys:
            self.xdotool("keydown", key)
        time.sleep(0.05)
        self.xdotool("mousedown", button)
        time.sleep(0.1)
        self.xdotool("mouseup", button)
        time.sleep(0.1)
        for key in reversed(keys):
            self.xdotool("keyup", key)
        time.sleep(0.05)
        left, right = (1, 0) if button == 1 else (0, 1)
        self.session += [f"q {x} {y} {left} {right} {modifiers}", f"q {x} {y} 0 0 {modifiers}",
                         f"q {x} {y} 0 0 0"]

    def drag(self, points, modifiers=0, keys=(), button=1):
        """A left (or, with button 3, right) press at the first point, held
        while the pointer goes to each of the others, released at the last."""
        x, y = points[0]
        held = "1 0" if button == 1 else "0 1"
        self.move(x, y)
        for key in keys:
            self.xdotool("keydown", key)
        time.sleep(0.05)
        self.xdotool("mousedown", button)
        time.sleep(0.1)
        self.session.append(f"q {x} {y} {held} {modifiers}")
        s = self.scale
        for x, y in points[1:]:
            self.xdotool("mousemove", "--window", self.window, self.ox + x * s + s // 2, self.oy + y * s + s // 2)
            time.sleep(0.1)
            self.session.append(f"q {x} {y} {held} {modifiers}")
        self.xdotool("mouseup", button)
        time.sleep(0.1)
        for key in reversed(keys):
            self.xdotool("keyup", key)
        time.sleep(0.05)
        self.pointer = (x, y)
        self.session += [f"q {x} {y} 0 0 {modifiers}", f"q {x} {y} 0 0 0"]

    def quick_click(self, x, y, key, modifiers):
        """A press with a modifier key held, all four events sent at once:
        the modifier's release is queued behind the press before the editor
        takes it."""
        self.move(x, y)
        self.xdotool("keydown", key, "mousedown", 1, "mouseup", 1, "keyup", key)
        time.sleep(0.2)
        self.session += [f"q {x} {y} 1 0 {modifiers}", f"q {x} {y} 0 0 {modifiers}", f"q {x} {y} 0 0 0"]

    def wake(self):
        """A key wakes the waiting editor: a poll (or the help's wait) reads
        the pointer's state again, then takes the key."""
        self.session.append(f"q {self.pointer[0]} {self.pointer[1]} 0 0 0")

    def key_down(self, name, code, modifiers=0):
        self.wake()
        self.xdotool("keydown", name)
        time.sleep(0.1)
        self.session.append(f"c {code} {modifiers} 1")

    def key_up(self, name, code, modifiers=0):
        self.wake()
        self.xdotool("keyup", name)
        time.sleep(0.1)
        self.session.append(f"c {code} {modifiers} 0")

    def key(self, name, code, modifiers=0):
        """A key pressed and released, with its modifiers (xdotool's "ctrl+c")."""
        self.wake()
        self.xdotool("key", name)
        time.sleep(0.15)
        self.session += [f"c {code} {modifiers} 1", f"c {code} {modifiers} 0"]

    def quit(self):
        """QUIT, then Y: the editor must end with status 0 (a sanitizer's
        report at exit would change it)."""
        self.focus()
        self.click(475, 231)
        time.sleep(0.3)
        self.xdotool("key", "y")
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("the editor still runs 10 s after QUIT and Y")
        if status != 0:
            err = open(os.path.join(self.folder, "stderr.txt"), errors="replace").read()[-2000:]
            raise Failure(f"the editor ended with status {status} after QUIT; stderr: {err}")

    def stop(self):
        """Ends a test's editor that is still running (after a failure)."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Run:
    def __init__(self, binary, expected_screen, root):
        self.binary, self.expected_screen, self.root = binary, expected_screen, root
        self.failures = []

    def expected(self, editor, name, session=None, clipboard=None):
        """What the core draws after the session (the editor's so far)."""
        lines = list(session if session is not None else editor.session)
        if clipboard is not None:
            path = os.path.join(editor.folder, name + ".clip")
            open(path, "w").write(clipboard)
            lines.insert(0, f"x {path}")
        out = os.path.join(editor.folder, name + ".expected.rgb")
        args = [self.expected_screen, out] + ([editor.block] if editor.block else [])
        subprocess.run(args, input="\n".join(lines) + "\n", text=True, cwd=editor.folder, check=True, timeout=30)
        return open(out, "rb").read()

    def same(self, editor, name, want, label):
        """The window shows `want` (retried for about 3 s, for a slow repaint)."""
        got = None
        for _ in range(30):
            got = editor.screen(name)
            if got == want:
                return got
            time.sleep(0.1)
        first = next(i for i in range(0, len(got), 3) if got[i:i + 3] != want[i:i + 3])
        x, y = (first // 3) % SCREEN_W, (first // 3) // SCREEN_W
        differ = sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != want[i:i + 3])
        for picture, suffix in ((got, ".png"), (want, ".expected.png")):
            raw = os.path.join(editor.folder, name + suffix + ".rgb")
            open(raw, "wb").write(picture)
            subprocess.run(["convert", "-size", f"{SCREEN_W}x{SCREEN_H}", "-depth", "8", "rgb:" + raw,
                            os.path.join(editor.folder, name + suffix)], timeout=20)
        raise Failure(f"{label}: {differ} screen pixels differ from the core's picture; the first at ({x}, {y}) "
                      f"is {tuple(got[first:first + 3])}, expected {tuple(want[first:first + 3])}"
                      f" (see {editor.folder}/{name}.png)")

    def folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        write_fixture(os.path.join(path, FIXTURE_NAME), fixture_cells())
        return path

    # ---- the tests ------------------------------------------------------------------

    def test_right_button(self):
        editor = Editor(self.binary, self.folder("right_button"))
        try:
            start = editor.screen("start")
            editor.click(*cell_centre(15, 20), button=3)
            self.same(editor, "picked", self.expected(editor, "picked"), "right button on a cell of colour 1")
            if editor.screen("picked") == start:
                raise Failure("the right button changed nothing")
            # Elsewhere it does nothing: on a swatch, a thumbnail, QUIT.
            editor.move(*REST)
            before = self.same(editor, "before", self.expected(editor, "before"), "moved away")
            for place in ((9 * 40 + 20, 390), (320, 40), (475, 231)):
                editor.click(*place, button=3)
            editor.move(*REST)
            self.same(editor, "elsewhere", before, "the right button off the grid")
            editor.quit()
        finally:
            editor.stop()

    def test_shift_and_ctrl_press(self):
        editor = Editor(self.binary, self.folder("shift_and_ctrl"))
        try:
            editor.click(14 * 40 + 20, 390)  # colour 14
            editor.click(*cell_centre(3, 3), modifiers=SHIFT, keys=("shift",))
            editor.move(*REST)
            self.same(editor, "filled", self.expected(editor, "filled"), "Shift press: fill")
            editor.click(11 * 40 + 20, 390)  # colour 11
            editor.click(*cell_centre(13, 25), modifiers=CTRL, keys=("ctrl",))
            editor.move(*REST)
            self.same(editor, "replaced", self.expected(editor, "replaced"), "Ctrl press: replace")
            editor.click(13 * 40 + 20, 390)  # colour 13
            editor.quick_click(*cell_centre(20, 10), "shift", SHIFT)
            editor.move(*REST)
            self.same(editor, "quick", self.expected(editor, "quick"), "a quick Shift press: fill, not paint")
            editor.quit()
        finally:
            editor.stop()

    def test_palette_work(self):
        """Swatch to swatch: a right drag swaps (the picture stays), Ctrl +
        left copies, Shift + left ramps, each shown as the core draws it."""
        editor = Editor(self.binary, self.folder("palette_work"))
        try:
            def swatch(k):
                return (k * 40 + 20, 390)
            editor.click(*swatch(5))
            editor.move(*REST)
            before = editor.screen("before")
            editor.drag([swatch(5), swatch(7), swatch(9)], button=3)
            editor.move(*REST)
            swapped = self.same(editor, "swapped", self.expected(editor, "swapped"), "right drag 5 to 9: swap")
            if swapped == before:
                raise Failure("the right drag changed nothing (the marker follows colour 5 to 9)")
            grid = [before[(y * SCREEN_W + x) * 3:(y * SCREEN_W + x) * 3 + 3] for y in range(300) for x in range(300)]
            if grid != [swapped[(y * SCREEN_W + x) * 3:(y * SCREEN_W + x) * 3 + 3] for y in range(300) for x in range(300)]:
                raise Failure("the swap changed how the grid looks")
            editor.drag([swatch(6), swatch(2)], modifiers=CTRL, keys=("ctrl",))
            editor.move(*REST)
            copied = self.same(editor, "copied", self.expected(editor, "copied"), "Ctrl + left 6 to 2: copy")
            if copied == swapped:
                raise Failure("the Ctrl drag changed nothing")
            editor.drag([swatch(1), swatch(8)], modifiers=SHIFT, keys=("shift",))
            editor.move(*REST)
            self.same(editor, "ramped", self.expected(editor, "ramped"), "Shift + left 1 to 8: ramp")
            editor.quit()
        finally:
            editor.stop()

    def test_flip(self):
        editor = Editor(self.binary, self.folder("flip"))
        try:
            editor.key("h", ord("h"))
            self.same(editor, "flipped", self.expected(editor, "flipped"), "H: flip left to right")
            editor.quit()
        finally:
            editor.stop()

    def test_tiled_preview(self):
        editor = Editor(self.binary, self.folder("tiled_preview"))
        try:
            before = editor.screen("before")
            editor.key_down("t", ord("t"))
            self.same(editor, "preview", self.expected(editor, "preview"), "T held: the tiled preview")
            editor.key_up("t", ord("t"))
            self.same(editor, "released", before, "T released: the grid as before")
            editor.quit()
        finally:
            editor.stop()

    def test_standing_preview(self):
        editor = Editor(self.binary, self.folder("standing_preview"))
        try:
            editor.click(14 * 40 + 20, 390)  # colour 14
            editor.move(*REST)
            before = editor.screen("before")
            editor.key("shift+t", ord("t"), SHIFT)
            self.same(editor, "standing", self.expected(editor, "standing"), "Shift+T: the preview stands")
            # A paint in the corner copy (bottom right), and after Z one in
            # the larger preview's top right copy.
            editor.click(2 * 90 + 3 * 7 + 1, 2 * 90 + 3 * 8 + 1)
            editor.move(*REST)
            self.same(editor, "painted", self.expected(editor, "painted"), "a paint in the corner copy")
            editor.key("z", ord("z"))
            editor.click(150 + 5 * 20 + 2, 5 * 3 + 2)
            editor.move(*REST)
            self.same(editor, "larger", self.expected(editor, "larger"), "Z: 2 x 2 copies, painted in")
            editor.key("shift+t", ord("t"), SHIFT)
            after = self.same(editor, "grid", self.expected(editor, "grid"), "Shift+T again: the grid")
            if after == before:
                raise Failure("the paints in the preview did not reach the grid")
            editor.quit()
        finally:
            editor.stop()

    def test_line_and_rectangles_dragged(self):
        editor = Editor(self.binary, self.folder("shapes"))
        try:
            editor.click(10 * 40 + 20, 390)  # colour 10
            editor.key_down("l", ord("l"))
            editor.drag([cell_centre(1, 27), cell_centre(9, 14), cell_centre(24, 18)])
            editor.key_up("l", ord("l"))
            editor.move(*REST)
            self.same(editor, "line", self.expected(editor, "line"), "L held and a drag: a line")
            editor.key_down("u", ord("u"))
            editor.drag([cell_centre(16, 2), cell_centre(27, 11)])
            editor.key_up("u", ord("u"))
            editor.move(*REST)
            self.same(editor, "outline", self.expected(editor, "outline"), "U held and a drag: an outline")
            editor.key_down("shift+u", ord("u"), SHIFT)
            editor.drag([cell_centre(20, 5), cell_centre(23, 8)], modifiers=SHIFT)
            editor.key_up("shift+u", ord("u"), SHIFT)
            editor.move(*REST)
            self.same(editor, "filled", self.expected(editor, "filled"), "Shift+U held and a drag: filled")
            # Escape during a drag drops the shape.
            before = editor.screen("before_escape")
            editor.key_down("l", ord("l"))
            x, y = cell_centre(3, 3)
            editor.move(x, y)
            editor.xdotool("mousedown", 1)
            time.sleep(0.1)
            editor.session.append(f"q {x} {y} 1 0 0")
            x, y = cell_centre(20, 22)
            s = editor.scale
            editor.xdotool("mousemove", "--window", editor.window, editor.ox + x * s + s // 2, editor.oy + y * s + s // 2)
            time.sleep(0.1)
            editor.session.append(f"q {x} {y} 1 0 0")
            editor.xdotool("key", "Escape")
            time.sleep(0.15)
            editor.session += [f"q {x} {y} 1 0 0", f"c {EXTENDED + SCAN['Escape']} 0 1",
                               f"c {EXTENDED + SCAN['Escape']} 0 0"]
            editor.xdotool("mouseup", 1)
            time.sleep(0.1)
            editor.session += [f"q {x} {y} 0 0 0"]
            editor.pointer = (x, y)
            editor.key_up("l", ord("l"))
            editor.move(*REST)
            self.same(editor, "dropped", before, "Escape during an L drag: the cells as before")
            editor.key("ctrl+z", ord("z"), CTRL)
            self.same(editor, "undone", self.expected(editor, "undone"), "Ctrl+Z takes the filled rectangle back")
            editor.quit()
        finally:
            editor.stop()

    def test_help_and_back(self):
        editor = Editor(self.binary, self.folder("help"))
        try:
            editor.click(6 * 40 + 20, 390)
            editor.move(*REST)
            before = editor.screen("before")
            editor.key("F1", EXTENDED + SCAN["F1"])
            self.same(editor, "help", self.expected(editor, "help"), "F1: the help screen")
            editor.key("Escape", EXTENDED + SCAN["Escape"])
            self.same(editor, "back", before, "a key after F1: the editor as it was")
            # And by a click, which reaches nothing beneath.
            editor.key("F1", EXTENDED + SCAN["F1"])
            self.same(editor, "help_again", self.expected(editor, "help_again"), "F1 again")
            editor.click(*cell_centre(20, 20))
            editor.move(*REST)
            self.same(editor, "back_by_click", before, "a click after F1: the editor as it was")
            editor.quit()
        finally:
            editor.stop()

    def test_board_and_back(self):
        editor = Editor(self.binary, self.folder("board"))
        try:
            before = editor.screen("before")
            editor.key("b", ord("b"))
            board = self.same(editor, "board", self.expected(editor, "board"), "B: the board")
            if board == before:
                raise Failure("B changed nothing")
            editor.key("b", ord("b"))
            self.same(editor, "grid_again", before, "B again: the grid exactly as it was")
            editor.quit()
        finally:
            editor.stop()

    def test_board_drags(self):
        editor = Editor(self.binary, self.folder("board_drags"))
        try:
            editor.key("b", ord("b"))
            # Straight lines only, so that whatever pointer positions the
            # window reports between those sent cross the same places.
            editor.drag([place_centre(1, 1), place_centre(6, 1), place_centre(6, 4)])
            editor.move(*REST)
            self.same(editor, "placed", self.expected(editor, "placed"), "a drag of placements")
            editor.drag([place_centre(3, 1), place_centre(5, 1)], modifiers=SHIFT, keys=("shift",))
            editor.move(*REST)
            self.same(editor, "emptied", self.expected(editor, "emptied"), "Shift and a drag: places emptied")
            editor.key("h", ord("h"))
            self.same(editor, "flipped", self.expected(editor, "flipped"), "H: every place of the block flipped")
            editor.key("ctrl+z", ord("z"), CTRL)
            editor.key("ctrl+z", ord("z"), CTRL)
            self.same(editor, "undone", self.expected(editor, "undone"), "Ctrl+Z twice: the flip and the emptying")
            editor.quit()
        finally:
            editor.stop()

    def test_board_save_and_load(self):
        """SAVE writes NAME.BRD beside a block file that stays byte for byte
        what it is without a board; the file named at start-up and LOAD
        (after NEW emptied the board) bring the board back."""
        folder = self.folder("board_file")
        plain = Editor(self.binary, folder)
        try:
            self.save_as(plain, "plain")
            if os.path.exists(os.path.join(folder, "PLAIN.BRD")):
                raise Failure("an empty board was saved where none stood")
            plain.quit()
        finally:
            plain.stop()
        editor = Editor(self.binary, folder)
        try:
            editor.key("b", ord("b"))
            editor.drag([place_centre(1, 1), place_centre(6, 1), place_centre(6, 4)])
            editor.move(*REST)
            placed = self.same(editor, "placed", self.expected(editor, "placed"), "a drag of placements")
            self.save_as(editor, "art")
            editor.quit()
        finally:
            editor.stop()
        blocks = open(os.path.join(folder, "ART.BLK"), "rb").read()
        if blocks != open(os.path.join(folder, "PLAIN.BLK"), "rb").read() or len(blocks) != 14496:
            raise Failure("ART.BLK differs from the block file saved without a board")
        rows = [["."] * 10 for _ in range(10)]
        for i in range(1, 7):
            rows[1][i] = "1"
        for j in range(1, 5):
            rows[j][6] = "1"
        want = "".join("".join(row) + "\n" for row in rows).encode()
        got = open(os.path.join(folder, "ART.BRD"), "rb").read()
        if got != want:
            raise Failure(f"ART.BRD holds {got!r}, not {want!r}")

        def board_area(screen):
            return b"".join(screen[y * SCREEN_W * 3:(y * SCREEN_W + 301) * 3] for y in range(301))

        again = Editor(self.binary, folder, block="ART.BLK")
        try:
            again.key("b", ord("b"))
            time.sleep(0.3)
            if board_area(again.screen("loaded")) != board_area(placed):
                raise Failure("the board of ART.BLK named at start-up is not the board saved")
            again.click(470, 135)  # NEW FILE: the board empties
            time.sleep(0.3)
            if board_area(again.screen("new")) == board_area(placed):
                raise Failure("NEW FILE left the board")
            again.click(470, 200)
            time.sleep(0.3)
            again.xdotool("type", "--delay", "50", "art")
            again.xdotool("key", "Return")
            time.sleep(0.5)
            if board_area(again.screen("load")) != board_area(placed):
                raise Failure("LOAD FILE did not bring the saved board back")
            again.quit()
        finally:
            again.stop()
        if open(os.path.join(folder, "ART.BLK"), "rb").read() != blocks:
            raise Failure("ART.BLK changed by loading it")
        if open(os.path.join(folder, "ART.BRD"), "rb").read() != want:
            raise Failure("ART.BRD changed by loading it")

    @staticmethod
    def save_as(editor, name):
        """SAVE FILE with `name` typed at its prompt (no replay of the
        screen after it: the core's replay would save in the same folder)."""
        editor.click(470, 165)
        time.sleep(0.3)
        editor.xdotool("type", "--delay", "50", name)
        editor.xdotool("key", "Return")
        time.sleep(0.5)
        if not os.path.exists(os.path.join(editor.folder, name.upper() + ".BLK")):
            raise Failure(f"SAVE FILE wrote no {name.upper()}.BLK")

    def test_copy_and_paste_between_editors(self):
        first = Editor(self.binary, self.folder("copy"))
        second = Editor(self.binary, self.folder("paste"), block=None)
        try:
            first.focus()
            first.key("ctrl+c", ord("c"), CTRL)
            # The first editor keeps running: it holds the X selection.
            second.focus()
            second.key("ctrl+v", ord("v"), CTRL)
            text = "".join("".join("0123456789abcdef"[fixture_cells().get((c, r), 0)] for c in range(30)) + "\n"
                           for r in range(30))
            self.same(second, "pasted", self.expected(second, "pasted", clipboard=text),
                      "Ctrl+V in a second editor of what the first copied")
            second.quit()
            first.quit()
        finally:
            second.stop()
            first.stop()


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    binary, expected_screen = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if shutil.which(tool) is None:
            print(f"edit window tests: {tool} is missing (scripts/install-deps.sh installs it)")
            return 1
    root = tempfile.mkdtemp(prefix="tamsel-edit-window.")
    run = Run(binary, expected_screen, root)
    names = [n[5:] for n in dir(Run) if n.startswith("test_")]
    return run_suite("edit window tests", root, argv[3:] or names, lambda name: getattr(run, "test_" + name)())


if __name__ == "__main__":
    sys.exit(main(sys.argv))
