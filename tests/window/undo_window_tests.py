#!/usr/bin/env python3
"""Undo, the unsaved mark and the recovery copy in the real window.

Drives the real tamsel binary on a private Xvfb server with xdotool (XTEST
input), reads the window back with ImageMagick's `import` and its title with
`xdotool getwindowname`, and checks the recovery folder of a private
XDG_STATE_HOME per test.

usage: undo_window_tests.py PATH/TO/tamsel [TEST...]
Runs every test, or only those named. Exits 0 when every test passes; on a
failure the work folder is kept and its path printed.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from private_display import missing_tools, park_pointer, program_env, run_suite

BLOCKS, CELLS = 8, 30
FILE_SIZE = 14496
RED, GREEN = 12, 10  # swatches: colour k at x 40k .. 40k + 39, y 352 .. 430
TITLE = re.compile(r"^\*?Tamsel( - .*)?$")
PROMPT = (432, 288, 559, 303)  # text row 19, columns 55 .. 70: the Recover? question and its answer


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, seconds=5.0):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {seconds} s")
        time.sleep(0.05)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=10)


def child_of(pid, seconds=10):
    """The first child process of `pid` (a tracer's program)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as children:
                found = children.read().split()
            if found:
                return int(found[0])
        except OSError:
            return None
        time.sleep(0.02)
    return None


class Editor:
    """One tamsel process in `folder` with its state folder `state`; with
    `prefix`, started through that command (a tracer), whose child is the
    editor."""

    def __init__(self, binary, folder, state, *args, prefix=()):
        self.folder = folder
        env = program_env({"XDG_STATE_HOME": state})
        env.pop("TAMSEL_NO_RECOVERY", None)
        self.stderr_path = os.path.join(folder, f"stderr-{time.monotonic_ns()}.txt")
        self.stderr = open(self.stderr_path, "wb")
        park_pointer()
        self.process = subprocess.Popen([*prefix, binary, *args], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr, restore_signals=True,
                                        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.pid = child_of(self.process.pid) if prefix else self.process.pid
        self.window = wait_for("the window", self.find_window, 10)
        geometry = xdotool("getwindowgeometry", "--shell", self.window).stdout
        width = int(re.search(r"WIDTH=(\d+)", geometry).group(1))
        height = int(re.search(r"HEIGHT=(\d+)", geometry).group(1))
        self.scale = max(1, min(width // 640, height // 480))
        self.ox, self.oy = (width - 640 * self.scale) // 2, (height - 480 * self.scale) // 2
        self.width, self.height = width, height
        # The start-up screen is drawn when a grid line shows.
        wait_for("the start-up screen", lambda: self.pixel(0, 55) != (0, 0, 0), 10)
        # SDL drops a click that comes within a few milliseconds of the window
        # gaining the keyboard focus: the focus first.
        xdotool("windowraise", self.window)
        xdotool("windowfocus", self.window)
        time.sleep(0.3)

    def find_window(self):
        if self.process.poll() is not None:
            raise Failure(f"the editor ended with status {self.process.returncode} before its window appeared;"
                          f" stderr: {self.error_text()}")
        found = xdotool("search", "--all", "--onlyvisible", "--pid", self.pid, "--name", ".").stdout.split()
        for window in found:
            name = xdotool("getwindowname", window).stdout.strip()
            geometry = xdotool("getwindowgeometry", "--shell", window).stdout
            w = re.search(r"WIDTH=(\d+)", geometry)
            h = re.search(r"HEIGHT=(\d+)", geometry)
            if TITLE.match(name) and w and h and int(w.group(1)) >= 640 and int(h.group(1)) >= 480:
                return window
        return None

    def error_text(self):
        self.stderr.flush()
        return open(self.stderr_path, errors="replace").read()

    def title(self):
        return xdotool("getwindowname", self.window).stdout.rstrip("\n")

    def expect_title(self, title):
        wait_for(f"the title {title!r} (it is {self.title()!r})", lambda: self.title() == title)

    def shot(self):
        raw = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"], capture_output=True,
                             timeout=10).stdout
        check(len(raw) == self.width * self.height * 3, "import gave no whole picture")
        return raw

    def pixel(self, x, y, raw=None):
        raw = raw or self.shot()
        i = 3 * ((self.oy + y * self.scale) * self.width + self.ox + x * self.scale)
        return tuple(raw[i:i + 3])

    def move(self, x, y):
        xdotool("mousemove", "--window", self.window, "--sync", self.ox + x * self.scale + self.scale // 2,
                self.oy + y * self.scale + self.scale // 2)

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.05)
        xdotool("mousedown", "1")
        time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.1)

    def key(self, name):
        xdotool("key", name)
        time.sleep(0.1)

    def type(self, text):
        """Letters and digits (in lower case: the prompts take them in upper
        case), then Return."""
        xdotool("type", "--delay", "40", text)
        xdotool("key", "Return")

    def paint(self, colour, cells):
        self.click(40 * colour + 20, 390)
        for c, r in cells:
            self.click(10 * c + 5, 10 * r + 5)

    def cell(self, c, r, raw=None):
        return self.pixel(10 * c + 5, 10 * r + 5, raw)

    def prompt_shown(self):
        raw = self.shot()
        x1, y1, x2, y2 = PROMPT
        return any(self.pixel(x, y, raw) != (0, 0, 0) for y in range(y1, y2 + 1, 2) for x in range(x1, x2 + 1, 2))

    def prompt_area_used(self):
        raw = self.shot()
        return any(self.pixel(x, y, raw) != (0, 0, 0) for y in range(288, 350, 2) for x in range(304, 616, 2))

    def menu(self, y, keys=None):
        """A MenuPanel button (NEW 135, SAVE 165, LOAD 200, QUIT 231), then the
        keys typed into its prompt once the prompt shows."""
        self.click(475, y)
        if keys is not None:
            wait_for("the prompt", self.prompt_area_used)
            time.sleep(0.1)
            self.type(keys)

    def quit(self):
        self.menu(231)
        wait_for("Quit? (Y/N)", self.prompt_area_used)
        self.key("y")
        return self.wait_exit()

    def wait_exit(self, seconds=10):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the editor still runs {seconds} s later")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def copies(state, sub=""):
    return sorted(glob.glob(os.path.join(state, "tamsel", "recovery", sub, "*.BLK")))


def cells_of(path):
    data = open(path, "rb").read()
    check(len(data) == FILE_SIZE, f"{path} has {len(data)} bytes, not {FILE_SIZE}")
    found = {}
    for i in range(BLOCKS * CELLS * CELLS):
        value = data[2 * i] | data[2 * i + 1] << 8
        if value:
            b, rest = divmod(i, CELLS * CELLS)
            c, r = divmod(rest, CELLS)
            found[(b, c, r)] = value
    return found


def painted(colour, cells, block=0):
    return {(block, c, r): colour for c, r in cells}


# ---- the tests ---------------------------------------------------------------------

def test_title_and_ctrl_z(run):
    editor = run.start()
    editor.expect_title("Tamsel")
    editor.paint(RED, [(3, 4)])
    editor.expect_title("*Tamsel")
    red = editor.cell(3, 4)
    check(red != (0, 0, 0), "the painted cell is black")
    editor.key("ctrl+z")
    wait_for("Ctrl+Z taking the cell back", lambda: editor.cell(3, 4) == (0, 0, 0))
    editor.expect_title("Tamsel")
    editor.key("ctrl+y")
    wait_for("Ctrl+Y painting it again", lambda: editor.cell(3, 4) == red)
    editor.expect_title("*Tamsel")
    editor.key("ctrl+z")
    editor.key("ctrl+shift+z")
    wait_for("Ctrl+Shift+Z painting it again", lambda: editor.cell(3, 4) == red)
    editor.menu(165, "forest")
    editor.expect_title("Tamsel - FOREST.BLK")
    editor.paint(GREEN, [(5, 5)])
    editor.expect_title("*Tamsel - FOREST.BLK")
    check(editor.quit() == 0, "Quit did not end with status 0")


def test_sigkill_then_recover(run):
    editor = run.start()
    work = [(1, 1), (2, 7), (29, 29)]
    editor.paint(RED, work)
    time.sleep(2.0)  # the copy is at most 2 s behind the last change
    os.kill(editor.process.pid, signal.SIGKILL)
    editor.wait_exit()
    found = copies(run.state)
    check(len(found) == 1, f"one copy after SIGKILL expected, found {found}")
    check(cells_of(found[0]) == painted(RED, work), "the copy does not hold the painted cells")

    again = run.start()
    wait_for("Recover? (Y/N)", again.prompt_shown)
    again.key("y")
    wait_for("the cells coming back", lambda: again.cell(29, 29) != (0, 0, 0))
    again.expect_title("*Tamsel")
    wait_for("the taken copy gone and a copy of the new editor written",
             lambda: len(copies(run.state)) == 1 and copies(run.state)[0] != found[0])
    check(cells_of(copies(run.state)[0]) == painted(RED, work), "the new editor's copy differs from the work")
    again.key("ctrl+z")
    wait_for("one undo taking the recovery away", lambda: again.cell(29, 29) == (0, 0, 0))
    again.expect_title("Tamsel")
    wait_for("no copy without unsaved changes", lambda: not copies(run.state))
    again.key("ctrl+y")
    again.menu(165, "back")
    again.expect_title("Tamsel - BACK.BLK")
    check(cells_of(os.path.join(run.folder, "BACK.BLK")) == painted(RED, work),
          "the blocks taken back differ from the work")
    check(again.quit() == 0, "Quit did not end with status 0")


def test_sigterm_writes_the_copy(run):
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        shutil.rmtree(run.state, ignore_errors=True)
        editor = run.start()
        # The first change is written at once; the second comes well within
        # the gap before the next write, so only the signal brings it in.
        editor.paint(RED, [(4, 4)])
        editor.paint(GREEN, [(6, 6)])
        os.kill(editor.process.pid, number)
        status = editor.wait_exit()
        check(status == -number, f"{number.name}: status {status}, not killed by the signal")
        found = copies(run.state)
        check(len(found) == 1, f"{number.name}: one copy expected, found {found}")
        expected = {**painted(RED, [(4, 4)]), **painted(GREEN, [(6, 6)])}
        check(cells_of(found[0]) == expected, f"{number.name}: the copy lacks the last cell")


def test_signal_after_y_or_during_the_question_keeps_the_work(run):
    editor = run.start()
    editor.paint(RED, [(7, 3)])
    time.sleep(2.0)
    os.kill(editor.process.pid, signal.SIGKILL)
    editor.wait_exit()
    # SIGTERM while the question waits: the copy stays for the next start.
    asking = run.start()
    wait_for("Recover? (Y/N)", asking.prompt_shown)
    os.kill(asking.process.pid, signal.SIGTERM)
    check(asking.wait_exit() == -signal.SIGTERM, "SIGTERM during the question did not end the editor by it")
    check(len(copies(run.state)) == 1, f"the offered copy should stay: {copies(run.state)}")
    # Y and no further change: the work's only copy is the new editor's own.
    taking = run.start()
    wait_for("Recover? (Y/N)", taking.prompt_shown)
    taking.key("y")
    wait_for("the cell coming back", lambda: taking.cell(7, 3) != (0, 0, 0))
    os.kill(taking.process.pid, signal.SIGTERM)
    check(taking.wait_exit() == -signal.SIGTERM, "SIGTERM did not end the editor by it")
    found = copies(run.state)
    check(len(found) == 1 and cells_of(found[0]) == painted(RED, [(7, 3)]),
          f"the recovered work has no copy after SIGTERM: {found}")


def test_n_declines_into_declined(run):
    editor = run.start()
    editor.paint(RED, [(8, 8)])
    time.sleep(2.0)
    os.kill(editor.process.pid, signal.SIGKILL)
    editor.wait_exit()
    again = run.start()
    wait_for("Recover? (Y/N)", again.prompt_shown)
    again.key("n")
    wait_for("the question gone", lambda: not again.prompt_shown())
    check(again.cell(8, 8) == (0, 0, 0), "N took the copy back")
    again.expect_title("Tamsel")
    kept = copies(run.state, "declined")
    check(len(kept) == 1 and not copies(run.state), f"declined/ should hold the copy: {kept}, {copies(run.state)}")
    check(cells_of(kept[0]) == painted(RED, [(8, 8)]), "the declined copy differs")
    check(again.quit() == 0, "Quit did not end with status 0")
    third = run.start()
    time.sleep(1.0)
    check(not third.prompt_shown(), "a declined copy was offered again")
    check(third.quit() == 0, "Quit did not end with status 0")


def test_two_editors_in_one_folder(run):
    first = run.start()
    first.paint(RED, [(1, 1)])
    first.expect_title("*Tamsel")
    second = run.start()
    second.paint(GREEN, [(5, 5)])
    second.expect_title("*Tamsel")
    time.sleep(2.0)
    check(len(copies(run.state)) == 2, f"each editor keeps its own copy: {copies(run.state)}")
    # While both run, neither copy is offered.
    third = run.start()
    time.sleep(1.0)
    check(not third.prompt_shown(), "a running editor's copy was offered")
    check(third.quit() == 0, "Quit did not end with status 0")
    os.kill(first.process.pid, signal.SIGKILL)
    first.wait_exit()
    os.kill(second.process.pid, signal.SIGKILL)
    second.wait_exit()
    # The newest first, the other at the next start.
    for colour, cell in ((GREEN, (5, 5)), (RED, (1, 1))):
        editor = run.start()
        wait_for("Recover? (Y/N)", editor.prompt_shown)
        editor.key("y")
        wait_for(f"cell {cell} coming back", lambda: editor.cell(*cell) != (0, 0, 0))
        other = (1, 1) if cell == (5, 5) else (5, 5)
        check(editor.cell(*other) == (0, 0, 0), "the two copies were mixed")
        check(editor.quit() == 0, "Quit did not end with status 0")
    check(not copies(run.state), f"copies left: {copies(run.state)}")


def test_unwritable_state_folder(run):
    # A state folder below a plain file cannot be made, whoever runs it.
    blocker = os.path.join(run.root, "not-a-folder")
    open(blocker, "w").close()
    run.state = os.path.join(blocker, "state")
    editor = run.start()
    editor.paint(RED, [(2, 2)])
    editor.expect_title("*Tamsel")
    editor.key("ctrl+z")
    wait_for("Ctrl+Z without recovery", lambda: editor.cell(2, 2) == (0, 0, 0))
    check(editor.quit() == 0, "Quit did not end with status 0")
    lines = [line for line in editor.error_text().splitlines() if line]
    check(len(lines) == 1 and lines[0].startswith("tamsel: "), f"stderr should say why once: {lines}")


def test_quit_keeps_unsaved_work_in_declined(run):
    # Unsaved work: the copy moves to declined/, brought up to date first.
    editor = run.start()
    editor.paint(RED, [(9, 9)])
    wait_for("the copy", lambda: copies(run.state), 3)
    editor.paint(GREEN, [(10, 10)])
    check(editor.quit() == 0, "Quit did not end with status 0")
    left = os.listdir(os.path.join(run.state, "tamsel", "recovery"))
    check(left == ["declined"], f"Quit left {left}")
    kept = copies(run.state, "declined")
    check(len(kept) == 1 and cells_of(kept[0]) == {**painted(RED, [(9, 9)]), **painted(GREEN, [(10, 10)])},
          f"declined/ should hold the work as it was at the Quit: {kept}")
    # Saved work: nothing to keep, nothing left.
    shutil.rmtree(run.state, ignore_errors=True)
    editor = run.start()
    editor.paint(RED, [(9, 9)])
    wait_for("the copy", lambda: copies(run.state), 3)
    editor.menu(165, "saved")
    wait_for("no copy once saved", lambda: not copies(run.state), 3)
    check(editor.quit() == 0, "Quit did not end with status 0")
    left = os.listdir(os.path.join(run.state, "tamsel", "recovery"))
    check(left == ["declined"] and not copies(run.state, "declined"), f"Quit after a SAVE left {left}")


def test_command_line_file_still_asks(run):
    editor = run.start()
    editor.paint(RED, [(3, 3)])
    time.sleep(2.0)
    os.kill(editor.process.pid, signal.SIGKILL)
    editor.wait_exit()
    block_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "block_file.py")
    subprocess.run([sys.executable, block_file, "write", os.path.join(run.folder, "FOREST.BLK"), "0,20,20=9"],
                   check=True)
    again = run.start("FOREST.BLK")
    wait_for("Recover? (Y/N)", again.prompt_shown)
    check(again.cell(20, 20) != (0, 0, 0), "the file of the command line was not loaded before the question")
    again.key("y")
    wait_for("the copy taken back", lambda: again.cell(3, 3) != (0, 0, 0))
    check(again.cell(20, 20) == (0, 0, 0), "the copy's blocks did not replace the file's")
    again.expect_title("*Tamsel")
    again.key("ctrl+z")
    wait_for("undo giving the file's blocks back", lambda: again.cell(20, 20) != (0, 0, 0))
    again.expect_title("Tamsel - FOREST.BLK")
    check(again.quit() == 0, "Quit did not end with status 0")


TESTS = {name[len("test_"):]: f for name, f in sorted(globals().items()) if name.startswith("test_")}


class Run:
    def __init__(self, binary, root, name):
        self.binary, self.root = binary, os.path.join(root, name)
        self.folder = os.path.join(self.root, "work")
        self.state = os.path.join(self.root, "state")
        os.makedirs(self.folder)
        self.editors = []

    def start(self, *args):
        editor = Editor(self.binary, self.folder, self.state, *args)
        self.editors.append(editor)
        return editor

    def stop(self):
        for editor in self.editors:
            editor.stop()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.realpath(sys.argv[1])
    chosen = sys.argv[2:] or list(TESTS)
    unknown = [name for name in chosen if name not in TESTS]
    if unknown:
        print(f"undo window tests: no test named {' '.join(unknown)}; the tests: {' '.join(TESTS)}", file=sys.stderr)
        return 2
    missing = missing_tools(["Xvfb", "xdotool", "import"])
    if missing:
        print(f"undo window tests: {' '.join(missing)} missing (scripts/install-deps.sh installs them)",
              file=sys.stderr)
        return 1
    root = tempfile.mkdtemp(prefix="tamsel-undo-window.")

    def run_one(name):
        run = Run(binary, root, name)
        try:
            TESTS[name](run)
        finally:
            run.stop()

    return run_suite("undo window tests", root, chosen, run_one)


if __name__ == "__main__":
    sys.exit(main())
