#!/usr/bin/python3
"""The converter killed, or failed with EIO, at each of its file system calls in turn.

`tamsel-blk copy` writes a block file through the editor's save. For each
system call it makes and each N, the program runs under strace with the Nth
call of that kind killing it (or failing with EIO); then the target must be
the old file or the whole new one (a save killed while it rewrote the file in
place may leave it torn only with the whole old contents in the hidden copy
beside it), a failure must be said with the file and the reason, and the next
clean run, a minute later, must save and leave no temporary file behind.

Usage: kill_tests.py TAMSEL-BLK [--quick]
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The calls the save and the reading of its input make (and those of the
# start-up, which cost little to walk).
CALLS = ["openat", "read", "pread64", "write", "pwrite64", "fsync", "close", "rename", "unlink", "ftruncate",
         "fchmod", "fchown", "newfstatat", "readlinkat", "faccessat2", "getdents64", "rt_sigprocmask"]

BLOCK_FILE_SIZE = 14496
OLD = bytes([7, 0]) * (BLOCK_FILE_SIZE // 2)
NEW = bytes([5, 0]) * (BLOCK_FILE_SIZE // 2)

# How the target is there before the save: (name, how it is made).
SCENARIOS = ["new file", "by rename", "in place"]


def set_up(folder, scenario):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "S.BLK"), "wb") as f:
        f.write(NEW)
    if scenario != "new file":
        with open(os.path.join(folder, "T.BLK"), "wb") as f:
            f.write(OLD)
    if scenario == "in place":
        os.link(os.path.join(folder, "T.BLK"), os.path.join(folder, "U.BLK"))


def run(program, folder, strace_args=()):
    command = ["strace", "-f", "-o", "/dev/null", *strace_args] if strace_args else []
    return subprocess.run(command + [program, "copy", "S.BLK", "-o", "T.BLK"], cwd=folder, capture_output=True,
                          text=True)


def counts(program, folder, scenario):
    """How many calls of each kind a clean run makes."""
    set_up(folder, scenario)
    log = os.path.join(folder, "..", "trace.log")
    subprocess.run(["strace", "-f", "-o", log, "-e", "trace=" + ",".join(CALLS), program, "copy", "S.BLK", "-o",
                    "T.BLK"], cwd=folder, capture_output=True, check=True)
    found = collections.Counter()
    with open(log) as f:
        for line in f:
            match = re.match(r"\d+\s+(\w+)\(", line)
            if match:
                found[match.group(1)] += 1
    return found


def contents(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def age(folder):
    past = time.time() - 120
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.islink(path):
            os.utime(path, (past, past))


def check(folder, scenario, result, kill, what, failures):
    def fail(text):
        failures.append(f"{scenario}, {what}: {text}")

    target = contents(os.path.join(folder, "T.BLK"))
    old = None if scenario == "new file" else OLD
    copies = [n for n in os.listdir(folder) if n.startswith(".T.BLK.old")]
    if target not in (old, NEW):
        whole_old_copy = any(contents(os.path.join(folder, n)) == OLD for n in copies)
        if not (scenario == "in place" and whole_old_copy and (kill or "damaged" in result.stderr)):
            fail(f"the target is neither the old file nor the new one ({len(target or b'')} bytes), copies {copies}")
    if scenario == "in place" and target is not None and contents(os.path.join(folder, "U.BLK")) != target:
        fail("the second name no longer names the same contents")
    if not kill:
        if result.returncode == 0 and target != NEW:
            fail("exit 0 without the new file")
        if result.returncode != 0:
            said = result.stderr.strip()
            if not said:
                fail(f"exit {result.returncode} with nothing said")
            elif "T.BLK" in said and "Input/output error" not in said:
                fail(f"the failure without its reason: {said}")
            if target == NEW and "nothing was written" in said:
                fail(f"said 'nothing was written' with the new file in place: {said}")

    # The next run, a minute later: saved, no temporary file left.
    age(folder)
    again = run_plain(folder)
    if again.returncode != 0 or contents(os.path.join(folder, "T.BLK")) != NEW:
        fail(f"the next run did not save: {again.stderr.strip()}")
    left = [n for n in os.listdir(folder) if n.startswith(".T.BLK.tmp")]
    if left:
        fail(f"left after the next run: {left}")


PROGRAM = None


def run_plain(folder):
    return run(PROGRAM, folder)


def main():
    global PROGRAM
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    if not shutil.which("strace"):
        print("kill_tests.py: strace is not installed (scripts/install-deps.sh test)", file=sys.stderr)
        return 2
    base = tempfile.mkdtemp(prefix="tamsel-kill-")
    failures = []
    table = collections.Counter()
    started = time.monotonic()
    try:
        folder = os.path.join(base, "run")
        for scenario in SCENARIOS:
            for call, number in sorted(counts(PROGRAM, folder, scenario).items()):
                for n in range(1, number + 1):
                    for kill in (True, False):
                        set_up(folder, scenario)
                        action = "signal=KILL" if kill else "error=EIO"
                        result = run(PROGRAM, folder, ["-e", f"inject={call}:{action}:when={n}"])
                        table[(scenario, "kill" if kill else "EIO", call)] += 1
                        check(folder, scenario, result, kill, f"{call} #{n} {action}", failures)
        # The folder's sync after the rename, refused: the new file is in
        # place, and the message says so.
        set_up(folder, "by rename")
        result = run(PROGRAM, folder, ["-e", "inject=fsync:error=EIO:when=2"])
        if contents(os.path.join(folder, "T.BLK")) != NEW or "folder could not be synced" not in result.stderr:
            failures.append(f"a failed folder sync: {result.returncode} {result.stderr.strip()}")
        # In place, the new contents written but the truncation refused, and
        # then the put-back's write too: said as a damaged file, with the
        # copies that hold both.
        set_up(folder, "in place")
        result = run(PROGRAM, folder, ["-e", "inject=ftruncate:error=EIO:when=1", "-e",
                                       "inject=pwrite64:error=EIO:when=1"])
        kept = re.search(r"old contents are kept in (\S+), the new ones in (\S+)$", result.stderr.strip())
        if result.returncode != 2 or "the file is damaged" not in result.stderr or not kept:
            failures.append(f"a failed put-back: {result.returncode} {result.stderr.strip()}")
        elif (contents(os.path.join(folder, kept.group(1))) != OLD or
              contents(os.path.join(folder, kept.group(2))) != NEW):
            failures.append(f"a failed put-back: the copies do not hold the old and the new contents: {kept.groups()}")
    finally:
        shutil.rmtree(base, ignore_errors=True)
    runs = sum(table.values())
    by_kind = collections.Counter()
    for (scenario, kind, call), n in table.items():
        by_kind[(scenario, kind)] += n
    for (scenario, kind), n in sorted(by_kind.items()):
        print(f"kill_tests: {scenario:10} {kind:5} {n:4} runs")
    print(f"kill_tests: {runs} runs in {time.monotonic() - started:.1f} s, {len(failures)} failures")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
