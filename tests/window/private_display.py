"""An X server of our own for the window tests and the window benchmarks.

PrivateDisplay starts Xvfb on the first free display and points DISPLAY at
it while it runs; program_env() is the environment a user's shell would give
the editor on that display.
"""
import os
import select
import shutil
import subprocess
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
        with open(log_path, "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-screen", "0", self.screen, "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, pass_fds=(writer,))
        os.close(writer)
        number = b""
        deadline = time.monotonic() + 10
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
        print(f"{self.label}: Xvfb on {os.environ['DISPLAY']}, work folder {self.folder}", flush=True)
        return self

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
