#!/usr/bin/env python3
"""Checks that every include in a source tree points down the layers that its
README.md lists: a folder may include itself and the folders listed above it
in the table, nothing below it and nothing unlisted.

    check_layers.py src/core
    check_layers.py src/app src/core   # the app's folders, with the whole core below them
"""
import pathlib
import re
import sys

core = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src/core")
below = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None


def listed(tree):
    return re.findall(r"^\| `([a-z_/]+)/` \|", (tree / "README.md").read_text(), re.M)


# Every folder of the tree below comes first, so all of it lies below this tree.
layers = (listed(below) if below else []) + listed(core)
rank = {name: i for i, name in enumerate(layers)}
rank[""] = len(layers)  # files at the top of the tree (main.cpp) may use every folder


def layer_of(relative):
    """The longest listed folder that holds `relative` (tagging/id3 before tagging)."""
    parts = pathlib.PurePosixPath(relative).parts[:-1]
    if not parts:
        return ""
    for n in range(len(parts), 0, -1):
        name = "/".join(parts[:n])
        if name in rank:
            return name
    return None


faults = []
for path in sorted(core.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    relative = path.relative_to(core).as_posix()
    own = layer_of(relative)
    if own is None:
        faults.append(f"{relative}: its folder is not listed in README.md")
        continue
    for number, line in enumerate(path.read_text().splitlines(), 1):
        match = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not match:
            continue
        target = layer_of(match.group(1))
        if target is None:
            faults.append(f"{relative}:{number}: includes {match.group(1)} from no listed folder")
        elif rank[target] > rank[own]:
            faults.append(f"{relative}:{number}: {own} includes {match.group(1)} from the higher {target}")

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
