"""An X server of our own for the window tests and the window benchmarks.

PrivateDisplay starts Xvfb on the first free display and points DISPLAY at
it while it runs; program_env() is the environment a user's shell would give
the editor on that display.
"""
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import time


class DisplayError(Exception):
    pass


def missing_tools(names):
    """The commands of `names` that are not on PATH."""
    return [name for name in names if shutil.which(name) is None]


def program_env(extra=None):
    """The environment with DISPLAY kept and no Wayland or video driver
    choice of the caller's own, so that SDL picks X11 as it would for a user
    starting the program from an X session."""
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    env.update(extra or {})
    return env


class PrivateDisplay:
    """`with PrivateDisplay(folder, label):` runs the block on a fresh Xvfb
    (1920 x 1200, 24 bits); its log goes to folder/xvfb.log. Raises
    DisplayError, with the log, when the server does not come up."""

    def __init__(self, folder, label, screen="1920x1200x24"):
        self.folder = folder
        self.label = label
        self.screen = screen
        self.server = None
        self.saved_display = None

    def __enter__(self):
        log_path = os.path.join(self.folder, "xvfb.log")
        reader, writer = os.pipe()
        # -displayfd: the server takes the first free display number and
        # writes it once it accepts clients, so parallel runs never collide.
        # -noreset: a server that resets itself whenever its last client
        # leaves (one test's editor and tools) now and then turns away the
        # next test's editor while it does: "x11 not available" about one
        # start in ten after a test that ends with its editor killed. A
        # desktop's server never resets while its session runs.
        with open(log_path, "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, pass_fds=(writer,))
        os.close(writer)
        number = b""
        deadline = time.monotonic() + 20
        try:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([reader], [], [], 0.1)
                if ready:
                    chunk = os.read(reader, 16)
                    if not chunk:
                        break
                    number += chunk
                elif self.server.poll() is not None:
                    break
        finally:
            os.close(reader)
        if not number.strip().isdigit():
            self.stop()
            with open(log_path, errors="replace") as log:
                raise DisplayError(f"{self.label}: Xvfb did not start; its log:\n{log.read()}")
        self.saved_display = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = ":" + number.strip().decode()
        if not self.takes_clients(int(number), deadline):
            self.__exit__()
            with open(log_path, errors="replace") as log:
                raise DisplayError(f"{self.label}: Xvfb on :{int(number)} takes no clients; its log:\n{log.read()}")
        print(f"{self.label}: Xvfb on {os.environ['DISPLAY']}, work folder {self.folder}", flush=True)
        return self

    @staticmethod
    def takes_clients(number, deadline):
        """Whether display `number` answers a client's opening of a
        connection with Success before `deadline`, as Xlib's XOpenDisplay
        needs: the connection setup (little-endian, protocol 11.0, no
        authorisation), whose answer starts with 1 when it is accepted."""
        while True:
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                    client.settimeout(2)
                    client.connect(f"/tmp/.X11-unix/X{number}")
                    client.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
                    if client.recv(1) == b"\x01":
                        return True
            except OSError:
                pass
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)

    def stop(self):
        if self.server is not None:
            self.server.terminate()
            try:
                self.server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
            self.server = None

    def __exit__(self, *exc):
        self.stop()
        if self.saved_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved_display
        return False


def park_pointer():
    """Moves the pointer to the screen's top left corner, away from any
    window, before a program starts. The server keeps the pointer where the
    last program's test left it (it never resets), and xdotool's
    `mousemove --sync` to the place the pointer already is waits for a
    motion that never comes."""
    subprocess.run(["xdotool", "mousemove", "0", "0"], capture_output=True, timeout=5)


def run_suite(label, root, names, run_one):
    """Runs `run_one(name)` for each of `names` on a PrivateDisplay whose
    work folder is `root`: a test fails by raising (a broken step fails its
    test, not the run). Prints PASS or FAIL per test and the count; the work
    folder is kept when one failed. Returns the exit status: 0 when all
    passed."""
    failures = 0
    try:
        with PrivateDisplay(root, label):
            for name in names:
                try:
                    run_one(name)
                    print(f"PASS {name}", flush=True)
                except Exception as error:  # noqa: BLE001 - reported, and the next test runs
                    failures += 1
                    print(f"FAIL {name}: {error}", flush=True)
    except DisplayError as error:
        print(error, file=sys.stderr)
        return 1
    if failures:
        print(f"{label}: {failures} of {len(names)} failed; work folder kept: {root}")
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print(f"{label}: all {len(names)} passed")
    return 0
