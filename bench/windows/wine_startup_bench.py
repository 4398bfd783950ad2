#!/usr/bin/env python3
"""Launch to first frame under Wine: tamsel_timed.exe against bare_window.exe
(bench/window/bare_window.c built the same way), on a private Xvfb with
Wine's server already running on it.

usage: wine_startup_bench.py WINDOWS_BUILD [RUNS]

WINDOWS_BUILD holds both programs and the Wine prefix (make windows). Each run notes the host's CLOCK_MONOTONIC_RAW, starts `wine PROGRAM` and
waits for the program's log line "stage first_frame NS" (the time its first
present ended, by the program's CLOCK_MONOTONIC: Wine's performance counter,
which runs on the host's CLOCK_MONOTONIC_RAW).
The program is ended once the frame is logged: Wine takes a fixed 2 s or so
to tear a windowed process down, which belongs to neither start-up. The two
programs run in turn, RUNS times each after one warm-up pair; the figure
is the ratio of the medians, with an aim of at most 1.2.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "window"))
from private_display import DisplayError, PrivateDisplay, missing_tools  # noqa: E402

AIM_RATIO = 1.2
DEFAULT_RUNS = 15
WINDOW = (1280, 960)  # the editor's window on the 1920 x 1200 Xvfb screen: scale 2


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def first_frame(log):
    try:
        for line in open(log):
            f = line.split()
            if len(f) == 3 and f[0] == "stage" and f[1] == "first_frame":
                return int(f[2])
    except OSError:
        pass
    return 0


def timed_start(command, env, log, folder):
    if os.path.exists(log):
        os.remove(log)
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW)
    process = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    frame = 0
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        frame = first_frame(log)
        if frame or process.poll() is not None:
            break
        time.sleep(0.002)
    frame = frame or first_frame(log)
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
    process.wait()
    time.sleep(0.2)  # Wine's server lets the ended process go
    if not frame:
        print(f"  FAIL: {command[1]}: no first frame logged (status {process.returncode})")
        return None
    return frame - start


def measure(build, work, runs):
    tamsel_log, bare_log = os.path.join(work, "tamsel.log"), os.path.join(work, "bare.log")
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    tamsel = (["wine", os.path.join(build, "tamsel_timed.exe")],
              dict(env, TAMSEL_TIMING_LOG=windows_path(tamsel_log), TAMSEL_EXIT_AFTER_FIRST_FRAME="1"), tamsel_log)
    bare = (["wine", os.path.join(build, "bare_window.exe"), str(WINDOW[0]), str(WINDOW[1]), windows_path(bare_log)],
            env, bare_log)
    print(f"machine: {os.cpu_count()} processors, load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
    print(f"== launch to first frame under Wine, {runs} runs each, in turn (window {WINDOW[0]}x{WINDOW[1]}) ==")
    results = {"tamsel": [], "bare": []}
    for run in range(runs + 1):  # the first pair warms the caches and is not counted
        for name, (command, program_env, log) in (("tamsel", tamsel), ("bare", bare)):
            figure = timed_start(command, program_env, log, work)
            if figure is None:
                return False
            if run > 0:
                results[name].append(figure)
    for name in ("tamsel", "bare"):
        values = results[name]
        print(f"  {name}: median {statistics.median(values) / 1e6:.1f} ms (min {min(values) / 1e6:.1f},"
              f" max {max(values) / 1e6:.1f})")
    ratio = statistics.median(results["tamsel"]) / statistics.median(results["bare"])
    pairs = [t / b for t, b in zip(results["tamsel"], results["bare"])]
    print(f"  ratio tamsel / bare: {ratio:.2f} (pair by pair median {statistics.median(pairs):.2f})"
          f"  aim <= {AIM_RATIO}: {'met' if ratio <= AIM_RATIO else 'MISSED'}")
    return True


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_RUNS
    missing = missing_tools(["Xvfb", "wine", "wineserver"])
    missing += [p for p in ("tamsel_timed.exe", "bare_window.exe") if not os.path.exists(os.path.join(build, p))]
    if missing:
        print(f"wine bench: missing: {', '.join(missing)} (make windows)", file=sys.stderr)
        return 1
    os.environ.update(WINEPREFIX=os.path.join(build, "wineprefix"), WINEDEBUG="-all", LANG="C.UTF-8")
    work = tempfile.mkdtemp(prefix="tamsel-wine-bench.")
    done = False
    # Wine's server keeps the display of its first client: it is started
    # on the private display, and ended before the display goes.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    try:
        with PrivateDisplay(work, "wine bench"):
            try:
                # The first run makes the prefix when there is none yet.
                subprocess.run(["wine", "cmd", "/c", "exit"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
                subprocess.run(["wineserver", "-p"], check=True)
                subprocess.run(["wine", "cmd", "/c", "exit"], check=True, stdout=subprocess.DEVNULL)
                done = measure(build, work, runs)
            finally:
                subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    except DisplayError as e:
        print(e, file=sys.stderr)
    if done:
        shutil.rmtree(work)
    else:
        print(f"wine bench: logs kept in {work}")
    return 0 if done else 1


sys.exit(main())
