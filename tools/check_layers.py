#!/usr/bin/env python3
"""Checks that the folders include each other only downwards, and that no
modules include each other in a circle.

The allowed order is the diagram in the "Layers" section of the top README:
the first fenced block after that heading, one layer a line, the top layer
first; folders on one line are side by side and do not include each other.
A folder may include itself and every folder of a lower layer.

tests/, bench/ and fuzz/ sit above every layer: a test folder tests/X may
include X, the folders below X, the simulated PC (platform, devices) and
tests/support; tests/support,
tests/programs, bench/ and fuzz/ may include any folder.

A module is a header and its source file (a.h and a.cpp are module a); a
module uses another when one of its files includes one of the other's. A
circle of modules that use each other, inside one folder or across folders,
is refused: what both sides need belongs in a lower module.

Prints "file:line: folder -> folder is not allowed" for each include that
goes against the order, and "circle: a -> b -> a" for each circle of
modules (each shown once, from its first module by name, along the
includes that close it), and exits with 1; exits with 0 when there is
none.
Usage: check_layers.py [ROOT]   (ROOT: the source tree, default: this tree)
"""

import os
import re
import sys

# Includes that go against the order for a little while, each with its reason.
TEMPORARY_EXCEPTIONS = set()

# Above every layer, each may include anything.
FREE_FOLDERS = ("tests/support", "tests/programs", "bench", "fuzz")

# Every test runs on the simulated PC, the platform with its devices, so a
# test folder may include these besides the folder it tests.
TEST_MACHINE = ("platform", "devices")


def in_folder(path, folder):
    return path == folder or path.startswith(folder + "/")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDER_WORD = re.compile(r"^[a-z][a-z0-9_]*(/[a-z0-9_]+)*$")
SKIP_DIRS = {".git", ".ci"}
SOURCE_ENDINGS = (".cpp", ".h", ".hpp", ".cc")


def read_layers(root):
    """The layers of the README's diagram, bottom first: a list of folder lists."""
    path = os.path.join(root, "README.md")
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        sys.exit(f"{path}: cannot be read: {e.strerror}")
    in_section = in_block = False
    layers = []
    for line in lines:
        if line.startswith("#"):
            if in_section and not in_block:
                break
            in_section = line.lstrip("#").strip().lower() == "layers"
            continue
        if not in_section:
            continue
        if line.startswith("```"):
            if in_block:
                break
            in_block = True
            continue
        if in_block:
            words = [w for w in re.split(r"[^a-z0-9_/]+", line) if FOLDER_WORD.match(w)]
            if words:
                layers.append(words)
    if not layers:
        sys.exit(f"{path}: no diagram in a \"Layers\" section")
    layers.reverse()
    return layers


def folder_of(path, known):
    """The longest known folder that `path` lies in, else its first component."""
    best = None
    for folder in known:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best if best is not None else path.split("/", 1)[0]


def source_files(root):
    for base, dirs, files in os.walk(root):
        rel = os.path.relpath(base, root)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP_DIRS and not d.startswith("build")
                         and not (rel == "." and d.startswith(".")))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    layers = read_layers(root)
    level = {folder: i for i, row in enumerate(layers) for folder in row}
    known = list(level) + list(FREE_FOLDERS) + ["tests"]

    def allowed(source, target, file, included):
        if (file, included) in TEMPORARY_EXCEPTIONS:
            return True
        if source == target or source in FREE_FOLDERS:
            return True
        if source.startswith("tests/"):
            tested = source[len("tests/"):]
            if target == "tests/support" or any(in_folder(target, m) for m in TEST_MACHINE):
                return True
            if tested not in level and not any(in_folder(tested, m) for m in TEST_MACHINE):
                # A test folder of a folder without a layer of its own (such as
                # tests/tools) may use what the programs use.
                return target in level
            if tested not in level:
                # tests/platform, tests/devices: the simulated PC's own tests.
                return any(in_folder(target, m) for m in TEST_MACHINE)
            return target in level and (target == tested or level[target] < level[tested])
        if source in level and target in level:
            return level[target] < level[source]
        return False

    faults = 0
    uses = {}   # module -> {used module: (file, line, include)}
    for file in source_files(root):
        parts = file.split("/")
        if parts[0] == "tests":
            if len(parts) < 3:
                continue
            source = "tests/" + parts[1]
        else:
            source = folder_of(file, known)
        if source not in level and source not in FREE_FOLDERS and not source.startswith("tests/"):
            print(f"{file}:1: folder {source} is not in the layers of README.md")
            faults += 1
            continue
        module = os.path.splitext(file)[0]
        with open(os.path.join(root, file), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(1)
                if "/" not in included:
                    # Beside the including file.
                    included = os.path.normpath(os.path.join(os.path.dirname(file), included)).replace(os.sep, "/")
                used = os.path.splitext(included)[0]
                if used != module:
                    uses.setdefault(module, {}).setdefault(used, (file, number, included))
                if "/" not in m.group(1):
                    continue
                inc = included.split("/")
                # A test folder's own headers belong to that test folder.
                target = "tests/" + inc[1] if inc[0] == "tests" and len(inc) > 2 else folder_of(included, known)
                if not allowed(source, target, file, included):
                    print(f"{file}:{number}: {source} -> {target} is not allowed")
                    faults += 1
    circles = module_circles(uses)
    for circle in circles:
        print("circle: " + " -> ".join(circle + [circle[0]]))
        for a, b in zip(circle, circle[1:] + [circle[0]]):
            file, number, included = uses[a][b]
            print(f"  {file}:{number}: includes {included}")
    if faults:
        print(f"{faults} include(s) against the layers of README.md", file=sys.stderr)
    if circles:
        print(f"{len(circles)} circle(s) of modules", file=sys.stderr)
    return 1 if faults or circles else 0


def module_circles(uses):
    """One circle for each group of modules that reach each other: the
    shortest way from the group's first module (by name) back to itself."""
    modules = sorted(set(uses) | {b for used in uses.values() for b in used})
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def strong(v):
        # Tarjan's strongly connected components, without recursion.
        work = [(v, iter(sorted(uses.get(v, ()))))]
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(uses.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = set()
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    group.add(w)
                    if w == node:
                        break
                if len(group) > 1:
                    groups.append(group)

    for v in modules:
        if v not in index:
            strong(v)
    circles = []
    for group in groups:
        start = min(group)
        # Breadth first inside the group, back to the start.
        before = {start: None}
        queue = [start]
        end = None
        while queue and end is None:
            node = queue.pop(0)
            for child in sorted(uses.get(node, ())):
                if child == start:
                    end = node
                    break
                if child in group and child not in before:
                    before[child] = node
                    queue.append(child)
        way = []
        while end is not None:
            way.append(end)
            end = before[end]
        circles.append(list(reversed(way)))
    return sorted(circles)


if __name__ == "__main__":
    sys.exit(main())
