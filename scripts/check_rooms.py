#!/usr/bin/env python3
"""Holds the code to the rooms' rules (make check-rooms, part of make test).

Each folder of C and C++ code is a room, and its README.md says in one
"May call:" paragraph what the room's code may use:

  - rooms as `folder/` (the headers directly in that folder, not those of its
    subfolders) and single headers as `folder/file.h`, in backticks;
  - libraries by name: SDL2, Emscripten, libpng, zlib, nlohmann-json, CLI11,
    GoogleTest, Google Benchmark, Xlib (the table LIBRARIES below);
  - anything else in the paragraph is explanation for the reader.

A room always uses its own headers, and the C and C++ standard libraries and
the system's C library are always there. A folder whose README has no such
paragraph follows the nearest parent folder's (tests/window/ follows tests/).

Faults reported, one line each:
  - an #include of a header in a room, or of a library, that the paragraph
    does not name;
  - an #include "..." that is no file of the source tree;
  - a name in backticks in the paragraph that is no folder or header;
  - a folder of code with no paragraph to follow;
  - a .c or .cpp file that no CMakeLists.txt names (it would be built into
    nothing: its tests never run, its code never linked);
  - an include circle between rooms (a room whose code includes a header of
    a room that, by one or more steps, includes one of its own), or among
    the files of one room, each NAME.h with its NAME.cpp (and NAME_posix.cpp,
    NAME_windows.cpp) counted as one file: a helper that several files need
    goes one floor down instead.

Usage: check_rooms.py [--table] [SOURCE_DIR]
  --table prints each room with what it may call, instead of checking.
Exit status: 0 clean, 1 faults found.
"""

import os
import re
import subprocess
import sys

# Library name as the READMEs write it -> the headers it is known by.
LIBRARIES = {
    "SDL2": re.compile(r"^(SDL2?/|SDL(_\w+)?\.h$)"),
    "Emscripten": re.compile(r"^emscripten(\.h$|/)"),
    "libpng": re.compile(r"^png(conf)?\.h$"),
    "zlib": re.compile(r"^zlib\.h$"),
    "nlohmann-json": re.compile(r"^nlohmann/"),
    "CLI11": re.compile(r"^CLI/"),
    "GoogleTest": re.compile(r"^(gtest|gmock)/"),
    "Google Benchmark": re.compile(r"^benchmark/"),
    "Xlib": re.compile(r"^X11/"),
}

SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
TICKED = re.compile(r"`([^`]+)`")


def source_files(root):
    """The tree's C and C++ files, relative to root: what git tracks or would
    add (so a new file counts before it is committed); a walk outside git."""
    try:
        listing = subprocess.run(
            ["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard", "-z"],
            capture_output=True, check=True).stdout.decode()
        files = [f for f in listing.split("\0") if f.endswith(SOURCE_SUFFIXES)]
        return sorted(f for f in files if os.path.exists(os.path.join(root, f)))
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [s for s in subfolders if not s.startswith((".", "build"))]
            files += [os.path.relpath(os.path.join(folder, n), root) for n in names if n.endswith(SOURCE_SUFFIXES)]
        return sorted(files)


def may_call_paragraph(readme):
    """The text of the README's "May call:" paragraph, or None."""
    try:
        with open(readme, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    match = re.search(r"^May call:(.*?)(?:\n\s*\n|\Z)", text, re.M | re.S)
    return match.group(1) if match else None


class Rule:
    """What one README's paragraph allows."""

    def __init__(self, root, readme, paragraph):
        self.readme = readme
        self.folder = os.path.dirname(readme)
        self.rooms, self.headers, self.libraries, self.faults = set(), set(), set(), []
        for name in TICKED.findall(paragraph):
            if name.endswith("/"):
                if os.path.isdir(os.path.join(root, name)):
                    self.rooms.add(name.rstrip("/"))
                else:
                    self.faults.append(f"{readme}: May call names `{name}`, which is no folder")
            elif name.endswith(".h") and "/" in name:
                if os.path.isfile(os.path.join(root, name)):
                    self.headers.add(name)
                else:
                    self.faults.append(f"{readme}: May call names `{name}`, which is no header")
        flat = " ".join(paragraph.split())
        self.libraries = {lib for lib in LIBRARIES if re.search(r"(?<![\w-])" + re.escape(lib) + r"(?![\w-])", flat)}

    def allows_header(self, own_folder, header):
        room = os.path.dirname(header)
        return room in (own_folder, self.folder) or room in self.rooms or header in self.headers

    def summary(self):
        return ", ".join([f"{r}/" for r in sorted(self.rooms)] + sorted(self.headers) + sorted(self.libraries)) or "-"


class Rules:
    def __init__(self, root):
        self.root = root
        self.by_folder = {}

    def for_folder(self, folder):
        """The rule a folder of code follows: its README's, else its parent's."""
        if folder not in self.by_folder:
            readme = os.path.join(folder, "README.md") if folder else "README.md"
            paragraph = may_call_paragraph(os.path.join(self.root, readme))
            if paragraph is not None:
                self.by_folder[folder] = Rule(self.root, readme, paragraph)
            elif folder:
                self.by_folder[folder] = self.for_folder(os.path.dirname(folder))
            else:
                self.by_folder[folder] = None
        return self.by_folder[folder]


def resolve(root, including, name):
    """The header an #include "name" means: named from the top (as the
    rooms do), else beside the including file; None when it is neither."""
    for candidate in (name, os.path.join(os.path.dirname(including), name)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_includes(root, files, rules, graph):
    faults, count = [], 0
    for path in files:
        folder = os.path.dirname(path)
        rule = rules.for_folder(folder)
        if rule is None:
            faults.append(f"{path}: no README.md of {folder or 'the top'} or above it has a May call: line")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                count += 1
                quote, name = match.groups()
                where = f"{path}:{number}: #include {quote}{name}{'>' if quote == '<' else quote}"
                if quote == '"':
                    header = resolve(root, path, name)
                    if header is not None:
                        graph.setdefault(path, set()).add(header)
                    if header is None:
                        faults.append(f"{where}: no such file in the source tree")
                    elif not rule.allows_header(folder, header):
                        faults.append(f"{where}: {rule.readme}'s May call: names neither "
                                      f"{os.path.dirname(header)}/ nor {header}")
                else:
                    for library, pattern in LIBRARIES.items():
                        if pattern.search(name) and library not in rule.libraries:
                            faults.append(f"{where}: {rule.readme}'s May call: does not name {library}")
    return faults, count


def unit_of(path):
    """A header and its source files are one unit: blocks/store.h and
    blocks/store.cpp are blocks/store, files/file_save_posix.cpp is
    files/file_save."""
    return re.sub(r"_(posix|windows)$", "", os.path.splitext(path)[0])


def circles(edges):
    """The circles of a graph {node: set of nodes}: each strongly connected
    set of more than one node, its nodes in order, found without recursion."""
    index, low, on_stack, stack, found, counter = {}, {}, set(), [], [], 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return found


def check_circles(graph):
    """Include circles between rooms, and among the units of one room."""
    rooms, units = {}, {}
    for path, headers in graph.items():
        for header in headers:
            here, there = os.path.dirname(path), os.path.dirname(header)
            if here != there:
                rooms.setdefault(here or ".", set()).add(there or ".")
            elif unit_of(path) != unit_of(header):
                units.setdefault(unit_of(path), set()).add(unit_of(header))
    faults = []
    for members in circles(rooms):
        faults.append("include circle between rooms: " + " -> ".join(m + "/" for m in members + members[:1]) +
                      " (each includes a header of the next, directly or through others)")
    for members in circles(units):
        faults.append(f"include circle in {os.path.dirname(members[0])}/: " +
                      ", ".join(os.path.basename(m) for m in members) +
                      " include each other (directly or through one another)")
    return faults


def check_built(root, files):
    """Every .c and .cpp file is named by a CMakeLists.txt of its folder or
    above it, by its path from that folder."""
    lists = {}
    for path in files:
        if not path.endswith((".c", ".cpp")):
            continue
        folder, named = os.path.dirname(path), False
        while True:
            cmake = os.path.join(root, folder, "CMakeLists.txt")
            if cmake not in lists:
                lists[cmake] = open(cmake, encoding="utf-8").read() if os.path.isfile(cmake) else ""
            relative = os.path.relpath(path, folder or ".")
            if re.search(r"(?<![\w/.-])" + re.escape(relative) + r"(?![\w/.-])", lists[cmake]):
                named = True
                break
            if not folder:
                break
            folder = os.path.dirname(folder)
        if not named:
            yield f"{path}: no CMakeLists.txt names it, so nothing builds it; add it to its room's list"


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    files = source_files(root)
    rules = Rules(root)

    if "--table" in argv:
        for folder in sorted({os.path.dirname(f) for f in files}):
            rule = rules.for_folder(folder)
            print(f"{folder + '/':20} {rule.summary() if rule else 'NO RULE'}"
                  f"{'' if rule is None or rule.folder == folder else f'  (as {rule.folder}/)'}")
        return 0

    graph = {}
    faults, count = check_includes(root, files, rules, graph)
    faults += check_circles(graph)
    faults = sorted({f for r in rules.by_folder.values() if r for f in r.faults}) + faults
    faults += list(check_built(root, files))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-rooms: {len(faults)} fault(s) in {len(files)} files")
        return 1
    print(f"check-rooms: {len(files)} files, {count} includes: each one allowed by its room's README; "
          f"every source file is built; no include circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
