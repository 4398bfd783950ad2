#!/usr/bin/env python3
"""The recovery copy when the editor is killed at each of its file calls.

For each system call that the copy's writes and its removal make (fsync,
rename, unlink, write, fchmod, flock), the real tamsel runs under
strace with SIGKILL injected on entry to the Nth such call, for every N that
the work below reaches: it paints a cell (the first copy), paints another
(the copy rewritten) and saves (the copy removed). Then every copy left in
the state folder must be whole (14,496 bytes that match a checksum its
sidecar names) and hold one of the two states of the work, nothing may be
moved to declined/, and a new editor must offer the copy, bring exactly
those cells back with Y, and have removed the killed editor's temporary
files.

usage: recovery_kill_tests.py PATH/TO/tamsel
Exits 0 when every run passes; on a failure the work folder is kept.
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from private_display import missing_tools, run_suite
from undo_window_tests import GREEN, RED, Editor, Failure, cells_of, check, painted, wait_for

CALLS = ["fsync", "rename", "unlink", "write", "fchmod", "flock"]
FIRST = painted(RED, [(1, 1)])
SECOND = {**FIRST, **painted(GREEN, [(2, 2)])}


def fnv1a64(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


def checksums(sidecar):
    found = []
    for line in open(sidecar, encoding="utf-8", errors="replace").read().splitlines():
        key, _, value = line.partition("=")
        if key in ("checksum", "previous_checksum") and value.startswith("fnv1a64:"):
            found.append(int(value[len("fnv1a64:"):], 16))
    return found


def saved(editor):
    """Waits until the SAVE has been written and the copy removed."""
    wait_for("the SAVE", lambda: editor.title() == "Tamsel - SAVED.BLK", 5)
    time.sleep(0.3)


def work(editor):
    """What the killed editor does, until it has ended."""
    steps = [lambda: editor.paint(RED, [(1, 1)]), lambda: time.sleep(1.2),
             lambda: editor.paint(GREEN, [(2, 2)]), lambda: time.sleep(1.2),
             lambda: editor.menu(165, "saved"), lambda: saved(editor)]
    for step in steps:
        if editor.process.poll() is not None:
            return
        try:
            step()
        except (Failure, subprocess.SubprocessError):
            if editor.process.poll() is None:
                raise


def judge(binary, folder, state):
    """The state folder after the kill, then the next editor's offer."""
    recovery = os.path.join(state, "tamsel", "recovery")
    left = {}
    for copy in glob.glob(os.path.join(recovery, "*.BLK")):
        data = open(copy, "rb").read()
        sidecar = copy[:-len(".BLK")] + ".info"
        check(os.path.exists(sidecar), f"{copy} has no sidecar")
        check(fnv1a64(data) in checksums(sidecar), f"{copy} matches no checksum of its sidecar")
        cells = cells_of(copy)
        check(cells in (FIRST, SECOND), f"{copy} holds neither state of the work: {cells}")
        left[copy] = cells
    check(not glob.glob(os.path.join(recovery, "declined", "*")), "something was moved to declined/")
    check(len(left) <= 1, f"more than one copy: {list(left)}")
    killed_temporaries = [name for name in os.listdir(recovery) if name.startswith(".")] if left or \
        os.path.isdir(recovery) else []

    again = Editor(binary, folder, state)
    try:
        if left:
            wait_for("Recover? (Y/N)", again.prompt_shown)
            again.key("y")
            cells = next(iter(left.values()))
            wait_for("the copy's cells", lambda: again.cell(1, 1) != (0, 0, 0))
            check((again.cell(2, 2) != (0, 0, 0)) == (cells == SECOND), "Y brought other cells back")
        else:
            time.sleep(1.0)
            check(not again.prompt_shown(), "a question with no whole copy left")
        for name in killed_temporaries:
            check(not os.path.exists(os.path.join(recovery, name)), f"{name} stayed after the next start")
    finally:
        again.stop()


def count_calls(binary, root):
    """How many of each call the work makes, traced without a fault: the
    most that one thread makes, since strace counts the calls of each traced
    thread apart (the copy's are the writer thread's; the SAVE's own, in the
    main thread, come after the writer's first ones and are never reached)."""
    folder, state = os.path.join(root, "count", "work"), os.path.join(root, "count", "state")
    os.makedirs(folder)
    trace = os.path.join(root, "count", "trace")
    editor = Editor(binary, folder, state, prefix=["strace", "-f", "-qq", "-o", trace, "-e",
                                                   "trace=" + ",".join(CALLS)])
    try:
        work(editor)
    finally:
        os.kill(editor.pid, signal.SIGKILL)
        editor.process.wait()
        editor.stop()
    per_thread = {}
    for line in open(trace):
        thread, _, rest = line.partition(" ")
        name = rest.lstrip().split("(", 1)[0]
        if name in CALLS and "resumed>" not in line:
            per_thread[(thread, name)] = per_thread.get((thread, name), 0) + 1
    return {call: max([n for (_, name), n in per_thread.items() if name == call] or [0]) for call in CALLS}


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = os.path.realpath(sys.argv[1])
    missing = missing_tools(["Xvfb", "xdotool", "import", "strace"])
    if missing:
        print(f"recovery kill tests: {' '.join(missing)} missing (scripts/install-deps.sh installs them)",
              file=sys.stderr)
        return 1
    root = tempfile.mkdtemp(prefix="tamsel-recovery-kill.")
    runs = []
    killed = []

    def run_one(name):
        if name == "count":
            counts = count_calls(binary, root)
            check(counts["fsync"] >= 8 and counts["rename"] >= 4 and counts["unlink"] >= 2,
                  f"the work made too few calls: {counts}")
            runs.extend((call, n) for call in CALLS for n in range(1, counts[call] + 1))
            print(f"  calls: {counts}; {len(runs)} runs", flush=True)
            return
        problems = []
        for call, n in runs:
            base = os.path.join(root, f"{call}-{n}")
            folder, state = os.path.join(base, "work"), os.path.join(base, "state")
            os.makedirs(folder)
            prefix = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={call}", "-e",
                      f"inject={call}:signal=KILL:when={n}"]
            try:
                try:
                    editor = Editor(binary, folder, state, prefix=prefix)
                except Failure:
                    editor = None  # killed before its window showed
                    killed.append((call, n))
                if editor:
                    try:
                        work(editor)
                    finally:
                        if editor.process.poll() is not None:
                            killed.append((call, n))
                        if editor.process.poll() is None:
                            os.kill(editor.pid, signal.SIGKILL)
                        editor.process.wait()
                        editor.stop()
                judge(binary, folder, state)
                shutil.rmtree(base, ignore_errors=True)
            except (Failure, subprocess.SubprocessError) as error:
                problems.append(f"{call} #{n}: {error}")
        spared = [f"{call} #{n}" for call, n in runs if (call, n) not in killed]
        check(not spared, f"the injected kill did not happen: {', '.join(spared)}")
        check(not problems, "; ".join(problems))

    started = time.monotonic()
    status = run_suite("recovery kill tests", root, ["count", "killed_at_each_call"], run_one)
    print(f"recovery kill tests: {len(killed)} of {len(runs)} runs killed by the injection,"
          f" {time.monotonic() - started:.0f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
