"""What the window tests stand on: a private X server, the program under
test started in a fresh folder per test, clicks and keys through xdotool
(real XTEST input), the window read back with ImageMagick's `import`, and
checks of pixels, files, standard output and exit status.

A test is a function of a Session: s.start_editor(), s.click(x, y),
s.type_text("ab"), s.expect(description, checks), s.fail(message) (ends the
test), s.check(ok, message) (records a failure and goes on). run_tests()
parses the command line (window_tests.py describes it) and runs a list of
such functions, each named by its function name without "test_".
"""
import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import block_file  # noqa: E402
import screen_check  # noqa: E402
from private_display import DisplayError, PrivateDisplay, missing_tools, park_pointer, program_env  # noqa: E402

# ---- screen facts -----------------------------------------------------------------

GREY = "182,182,182"
BLACK = "0,0,0"
RED = "255,0,0"
WHITE = "255,255,255"
PROMPT_AREA = "301,283-619,350"

# A grid line in place, i.e. the start-up screen has been drawn.
GRID_DRAWN = f"grid line at (0,55)|0,55={GREY}"

# What the tests click, in screen pixels.
SAVE_FILE = (475, 167)
LOAD_FILE = (475, 200)
QUIT = (475, 231)
RED_LEVEL = (48, 309)

FAREWELL_TITLE = "Thanks for using Tamsel"
FRAME = "▓"


def cell(c, r):
    """The inside of edit grid cell (c, r) as a screen area."""
    return f"{10 * c + 1},{10 * r + 1}-{10 * c + 9},{10 * r + 9}"


def swatch_fill(i):
    return f"{40 * i + 10},370-{40 * i + 30},420"


def grid_checks(colour, painted, unchecked=()):
    """A check for every cell of the edit grid: the cells (c, r) in
    `painted` have `colour`, those in `unchecked` may have anything, all
    others are empty."""
    checks = []
    for r in range(30):
        for c in range(30):
            if (c, r) in painted:
                checks.append(f"cell ({c},{r}) painted|{cell(c, r)}={colour}")
            elif (c, r) not in unchecked:
                checks.append(f"cell ({c},{r}) empty|{cell(c, r)}={BLACK}")
    return checks


def describe_status(status):
    return f"ended by {signal.Signals(-status).name}" if status < 0 else str(status)


class Failed(Exception):
    """A step of a test failed; `details` are shown indented below it."""

    def __init__(self, message, details=()):
        super().__init__(message)
        self.details = list(details)


def default_signals():
    # A program started from a terminal has Ctrl+C and SIGPIPE at their
    # defaults; a background job of a script starts with Ctrl+C ignored, and
    # this harness, as a Python program, ignores SIGPIPE. Put both back.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


# ---- one test's program and window ------------------------------------------------

class Session:
    """The program of one test, its folder and its window: where the screen
    lies in the window (the largest whole factor that fits, centred), and
    input and checks in screen pixels."""

    def __init__(self, program, tools, folder, by_title):
        self.program = program  # the command, a list
        self.tools = tools
        self.folder = folder  # the program's working folder
        self.by_title = by_title  # find the window by its title alone
        self.process = None
        self.win = None
        self.width = self.height = 0
        self.scale = 1
        self.ox = self.oy = 0
        self.shots = 0
        self.problems = []

    # -- results

    def fail(self, message, details=()):
        raise Failed(message, details)

    def check(self, ok, message, details=()):
        """Records a failure and goes on."""
        if not ok:
            self.problems.append(message)
            show_failure(message, details)
        return ok

    def note(self, text):
        print("  " + text, flush=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    # -- the program

    def start(self, *args, closed_pipe=False, command=None):
        """Starts the program (or `command`) in the test's folder as a user
        would from a shell; with closed_pipe, standard output is a pipe whose
        reader has gone."""
        stdout = open(self.path("stdout.txt"), "wb")
        stderr = open(self.path("stderr.txt"), "wb")
        writer = None
        if closed_pipe:
            reader, writer = os.pipe()
            os.close(reader)
        park_pointer()
        try:
            self.process = subprocess.Popen(command or [*self.program, *args], cwd=self.folder, env=program_env(),
                                            stdin=subprocess.DEVNULL,
                                            stdout=writer if closed_pipe else stdout, stderr=stderr,
                                            preexec_fn=default_signals)
        finally:
            stdout.close()
            stderr.close()
            if writer is not None:
                os.close(writer)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.terminate()
            time.sleep(0.1)
            self.process.kill()
        if self.process is not None:
            self.process.wait()

    def wait_for_exit(self, seconds):
        """Waits for the program to end by itself; its exit status (negative:
        the signal that ended it)."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail(f"the program is still running {seconds} s later")

    def cpu_ticks(self):
        fields = open(f"/proc/{self.process.pid}/stat").read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def memory_kb(self, key):
        """VmRSS (resident now) or VmHWM (the peak so far) in kB."""
        for line in open(f"/proc/{self.process.pid}/status"):
            if line.startswith(key + ":"):
                return int(line.split()[1])
        self.fail(f"no {key} in /proc/{self.process.pid}/status")

    def wait_until_idle(self, seconds):
        """Waits up to `seconds` for the program to use no CPU time for 0.3 s."""
        previous = -1
        for _ in range(seconds * 10 // 3):
            now = self.cpu_ticks()
            if now == previous:
                return
            previous = now
            time.sleep(0.3)
        self.fail(f"the program is still busy {seconds} s later")

    def start_editor(self, *args, closed_pipe=False):
        """Starts the program, finds its window, waits for the first picture
        and gives the window the keyboard."""
        self.start(*args, closed_pipe=closed_pipe)
        self.find_window()
        self.expect("start-up screen drawn", [GRID_DRAWN])
        self.xdotool("windowfocus", "--sync", self.win, what="cannot focus the window")

    # -- the window

    def run_tool(self, command, timeout, what):
        try:
            result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"{what}: still running {timeout} s later")
        if result.returncode != 0:
            self.fail(what, [line for line in result.stderr.splitlines() if line])
        return result.stdout

    def xdotool(self, *args, timeout=5, what=None):
        args = [str(a) for a in args]
        return self.run_tool(["xdotool", *args], timeout, what or "xdotool " + " ".join(args) + " failed")

    def close_request(self):
        """The desktop's close button: a WM_DELETE_WINDOW message, delivered
        before this returns."""
        self.run_tool([os.path.join(self.tools, "send_close_request"), self.win], 5, "send_close_request failed")

    def own_windows(self):
        """The visible windows titled Tamsel (with the file's name and the
        unsaved mark when there are such; of the program's own process unless
        it runs under a launcher)."""
        owner = [] if self.by_title else ["--pid", str(self.process.pid)]
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", *owner, "--name", "^[*]?Tamsel( - .*)?$"],
                                capture_output=True, text=True, timeout=5)
        return result.stdout.split()

    def geometry(self):
        text = self.xdotool("getwindowgeometry", "--shell", self.win)
        return {k: int(v) for k, v in re.findall(r"^(\w+)=(-?\d+)$", text, re.M)}

    def measure(self):
        g = self.geometry()
        self.layout_for(g["WIDTH"], g["HEIGHT"])

    def layout_for(self, width, height):
        self.width, self.height = width, height
        self.scale = max(1, min(width // 640, height // 480))
        self.ox = (width - 640 * self.scale) // 2
        self.oy = (height - 480 * self.scale) // 2

    def layout(self):
        return f"window {self.width}x{self.height}, scale {self.scale}, offset {self.ox},{self.oy}"

    def find_window(self):
        """The program's visible window that can hold the screen (SDL may
        replace its first window while it sets up)."""
        for _ in range(100):
            if not self.running():
                self.fail(f"the program ended before its window appeared; stdout: {self.read('stdout.txt')[:300]!r};"
                          f" stderr: {self.read('stderr.txt')[:300]!r}")
            for win in self.own_windows():
                self.win = win
                try:
                    self.measure()
                except Failed:
                    continue
                if self.width >= 640 and self.height >= 480:
                    return
            time.sleep(0.1)
        self.fail("no visible window titled Tamsel of at least 640x480 within 10 s")

    def resize(self, width, height, what="cannot resize the window"):
        self.xdotool("windowsize", "--sync", self.win, width, height, what=what)

    def bars(self):
        """The window outside the scaled screen is black, one check per side
        where the window is larger than the screen."""
        right, bottom = self.ox + 640 * self.scale, self.oy + 480 * self.scale
        w, h = self.width - 1, self.height - 1
        checks = []
        if self.ox > 0:
            checks.append(f"left bar|win:0,0-{self.ox - 1},{h}={BLACK}")
        if right < self.width:
            checks.append(f"right bar|win:{right},0-{w},{h}={BLACK}")
        if self.oy > 0:
            checks.append(f"top bar|win:0,0-{w},{self.oy - 1}={BLACK}")
        if bottom < self.height:
            checks.append(f"bottom bar|win:0,{bottom}-{w},{h}={BLACK}")
        return checks

    # -- screenshots

    def take_shot(self, shot):
        """The window's pixels as raw RGB in `shot`; None, or why not."""
        try:
            result = subprocess.run(["import", "-window", self.win, "-depth", "8", "rgb:" + shot],
                                    capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return "import: still running 10 s later"
        return None if result.returncode == 0 else "import failed: " + result.stderr.strip()

    def next_shot(self):
        self.shots += 1
        return self.path(f"shot-{self.shots}.rgb")

    def keep_as_png(self, shot):
        png = shot[:-len(".rgb")] + ".png"
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:" + shot, png],
                       capture_output=True, timeout=30)
        return png

    def expect(self, description, checks):
        """Screenshots until the checks hold (up to about 3 s, so that a slow
        repaint is not mistaken for a wrong one); on failure says what
        differed and keeps the screenshot as a PNG."""
        shot = self.next_shot()
        problems = []
        for _ in range(20):
            trouble = self.take_shot(shot)
            if trouble:
                problems = [trouble]
            else:
                with open(shot, "rb") as f:
                    data = f.read()
                problems = screen_check.failed_checks(data, self.width, self.height, self.scale, self.ox, self.oy,
                                                      checks)
                if not problems:
                    return
            time.sleep(0.1)
        png = self.keep_as_png(shot)
        self.fail(f"{description} ({self.layout()})", problems + ["screenshot: " + png])

    def last_shot(self):
        return self.path(f"shot-{self.shots}.rgb")

    def expect_same_picture(self, description, reference):
        """Waits until the window shows exactly the picture in the
        screenshot `reference`."""
        shot = self.next_shot()
        with open(reference, "rb") as f:
            want = f.read()
        got = b""
        for _ in range(20):
            if not self.take_shot(shot):
                with open(shot, "rb") as f:
                    got = f.read()
                if got == want:
                    return
            time.sleep(0.1)
        if len(got) != len(want):
            difference = f"{len(got)} bytes, expected {len(want)}"
        else:
            diff = [i for i in range(0, len(got), 3) if got[i:i + 3] != want[i:i + 3]]
            i = diff[0]
            difference = (f"{len(diff)} window pixels differ, the first at ({i // 3 % self.width},"
                          f"{i // 3 // self.width}): {tuple(got[i:i + 3])}, expected {tuple(want[i:i + 3])}")
        self.fail(f"{description}: {difference}",
                  [f"screenshot: {self.keep_as_png(shot)}, expected: {self.keep_as_png(reference)}"])

    # -- input, in screen pixels

    def window_x(self, x):
        """The window pixel at the middle of screen pixel column x."""
        return self.ox + x * self.scale + self.scale // 2

    def window_y(self, y):
        return self.oy + y * self.scale + self.scale // 2

    def screen_x(self, wx):
        """The screen pixel column under window pixel column wx, as the
        program maps it: clamped to the screen."""
        p = wx - self.ox
        return min(0 if p < 0 else p // self.scale, 639)

    def screen_y(self, wy):
        p = wy - self.oy
        return min(0 if p < 0 else p // self.scale, 479)

    def move_in_window(self, wx, wy):
        """With the button held, each move is one step of a drag."""
        self.xdotool("mousemove", "--window", self.win, "--sync", wx, wy)

    def move_to(self, x, y):
        self.move_in_window(self.window_x(x), self.window_y(y))

    def move_to_cell(self, c, r):
        self.move_to(10 * c + 5, 10 * r + 5)

    def button_down(self):
        self.xdotool("mousedown", 1)

    def button_up(self):
        self.xdotool("mouseup", 1)

    def click(self, x, y):
        """A left click at screen pixel (x, y), held long enough for the
        poll to see it."""
        self.move_to(x, y)
        time.sleep(0.05)
        self.button_down()
        time.sleep(0.1)
        self.button_up()
        time.sleep(0.1)

    def pick_colour(self, i):
        self.click(40 * i + 20, 390)

    def pick_block(self, k):
        self.click(320, 31 + 31 * k + 10)

    def paint_cell(self, c, r):
        self.click(10 * c + 5, 10 * r + 5)

    def type_text(self, text):
        self.xdotool("type", "--delay", 40, text, timeout=10)

    def press_key(self, key):
        self.xdotool("key", key)

    def open_prompt(self, action):
        """Runs `action` (a click, a close request) and waits for the prompt
        to show, so that the keys typed next reach the prompt rather than the
        poll, which drops them."""
        action()
        self.expect("a prompt appears in the prompt area", [f"prompt area shows text|{PROMPT_AREA}!={BLACK}"])
        time.sleep(0.2)

    # -- steps several tests share

    def save_and_check(self, name, cells, folder=""):
        """Saves through the SAVE prompt as `name` and checks the file against
        the block_file cell list `cells`."""
        upper = name.upper() + ".BLK"
        self.open_prompt(lambda: self.click(*SAVE_FILE))
        self.type_text(name)
        self.press_key("Return")
        self.expect(f"prompt cleared after saving {upper}", [f"prompt area|{PROMPT_AREA}={BLACK}"])
        self.expect_block_file(os.path.join(folder, upper), cells)

    def expect_block_file(self, name, cells):
        wrong = block_file.differences(self.path(name), cells)
        if wrong:
            self.fail(f"{name} differs:", wrong)

    def check_farewell(self):
        """The farewell screen on stdout after a confirmed Quit."""
        out = self.read("stdout.txt")
        failures = len(self.problems)
        self.check(FAREWELL_TITLE.encode() in out, f"stdout lacks \"{FAREWELL_TITLE}\"")
        self.check(FRAME.encode() in out, f"stdout lacks the frame character {FRAME}")
        try:
            out.decode("utf-8")
            utf8 = True
        except UnicodeDecodeError:
            utf8 = False
        self.check(utf8, "stdout is not UTF-8")
        lines = out.split(b"\n")
        if lines[-1] == b"":
            lines.pop()
        trailing = [str(n + 1) for n, line in enumerate(lines) if line[-1:].isspace()]
        self.check(not trailing, "lines with trailing blanks: " + " ".join(trailing))
        if len(self.problems) > failures:
            self.note("  stdout: " + self.path("stdout.txt"))

    def quit_with_y(self):
        """Answers a waiting Quit question with Y: status 0 and the farewell."""
        self.type_text("y")
        status = self.wait_for_exit(5)
        if status != 0:
            self.fail(f"exit status {describe_status(status)} after Y, expected 0")
        self.check_farewell()


def show_failure(message, details=()):
    print("  FAIL: " + message, flush=True)
    for line in details:
        print("    " + line, flush=True)


# ---- running ----------------------------------------------------------------------

def program_command(text):
    """The program's command line as a list, its paths made absolute."""
    words = shlex.split(text)
    return [os.path.abspath(w) if "/" in w else w for w in words]


def run_test(test, name, program, tools, root):
    folder = os.path.join(root, name)
    repeat = 1
    while os.path.exists(folder):  # a test named twice
        repeat += 1
        folder = os.path.join(root, f"{name}-{repeat}")
    os.makedirs(folder)
    s = Session(program, tools, folder, by_title=len(program) > 1)
    print(name, flush=True)
    started = time.monotonic()
    try:
        test(s)
    except Failed as failure:
        s.problems.append(str(failure))
        show_failure(str(failure), failure.details)
    except Exception as error:  # one broken step fails its test, not the run
        s.problems.append(str(error))
        show_failure(f"{type(error).__name__}: {error}")
    finally:
        s.stop()
    if s.problems:
        print("  work folder: " + folder, flush=True)
    else:
        print(f"  ok ({time.monotonic() - started:.1f} s)", flush=True)
    stderr = os.path.join(folder, "stderr.txt")
    if os.path.exists(stderr) and os.path.getsize(stderr):
        with open(stderr, "rb") as f:
            print(f"  note: the program wrote to stderr: {f.read(300)!r}", flush=True)
    return not s.problems


def run_tests(argv, tests, label="window tests", description=None):
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help='the program\'s command, e.g. "build/tamsel"')
    parser.add_argument("--tools", help="the folder of send_close_request and send_motion_flood")
    parser.add_argument("--skip", action="append", default=[], metavar="TEST", help="leave out this test")
    parser.add_argument("names", nargs="*", metavar="TEST", help="run only these tests")
    args = parser.parse_args(argv)

    by_name = {test.__name__.removeprefix("test_"): test for test in tests}
    skipped = [name for option in args.skip for name in option.split(",") if name]
    chosen = args.names or list(by_name)
    unknown = [name for name in chosen + skipped if name not in by_name]
    if unknown:
        print(f"{label}: no test named {' '.join(unknown)}; the tests: {' '.join(by_name)}", file=sys.stderr)
        return 2
    program = program_command(args.program)
    if not program:
        print(f"{label}: --program is empty", file=sys.stderr)
        return 2
    tools = os.path.abspath(args.tools or os.path.dirname(program[-1]))
    missing = missing_tools(["Xvfb", "xdotool", "import", "convert", "script"])
    if missing:
        print(f"{label}: {' '.join(missing)} missing (scripts/install-deps.sh installs them)", file=sys.stderr)
        return 1
    if shutil.which(program[0]) is None or not all(os.path.exists(w) for w in program if "/" in w):
        print(f"{label}: {shlex.join(program)}: no such program", file=sys.stderr)
        return 1
    for tool in ("send_close_request", "send_motion_flood"):
        if not os.access(os.path.join(tools, tool), os.X_OK):
            print(f"{label}: {tools}/{tool} is missing; build the send_close_request and send_motion_flood"
                  " targets (or give --tools)", file=sys.stderr)
            return 1

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    root = tempfile.mkdtemp(prefix="tamsel-window.")
    # The editors' recovery copies go to a state folder of this run, never the user's.
    os.environ["XDG_STATE_HOME"] = os.path.join(root, "state")
    passed, failed, left_out = [], [], []
    started = time.monotonic()
    try:
        with PrivateDisplay(root, label):
            for name in chosen:
                if name in skipped:
                    print(f"{name}: skipped", flush=True)
                    left_out.append(name)
                elif run_test(by_name[name], name, program, tools, root):
                    passed.append(name)
                else:
                    failed.append(name)
    except DisplayError as error:
        print(error, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"{label}: interrupted; work folder kept in {root}", file=sys.stderr)
        return 130
    print(f"{label}: {len(passed)} passed, {len(failed)} failed, {len(left_out)} skipped"
          f" ({time.monotonic() - started:.0f} s)")
    if failed:
        print(f"{label}: failed: {' '.join(failed)}; screenshots and output kept in {root}")
        return 1
    shutil.rmtree(root, ignore_errors=True)
    return 0
