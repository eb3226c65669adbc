#!/usr/bin/env python3
"""Checks that no two sources that may share a unity batch define a file-local
function of the same name (cmake/UnityBatches.cmake compiles a few sources of
one folder of a target as one translation unit).

Two such functions with the same parameters fail to compile, but with other
parameters they are overloads: a call in the later file of a batch may then
pick the earlier file's function without a word. The check looks at the whole
folder, not only at today's batches, because a new file shifts the batches.
A function is file-local when it is defined at the start of a line inside an
unnamed namespace (clang-format leaves namespace members unindented) or is
declared static there.

    check_unity_names.py <build folder> <source root>
"""
import collections
import pathlib
import re
import sys

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/test")
root = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ".")

INCLUDE = re.compile(r'^#include "([^"]+)"')
# A definition's first line: a return type, the name, "(", and no ";" at the end.
DEFINITION = re.compile(
    r"^(?:template\s*<.*>\s*)?(?:(?:static|inline|constexpr|\[\[nodiscard\]\])\s+)*"
    r"[A-Za-z_][\w:<>,*& ]*?[\s*&]([A-Za-z_]\w*)\(")
NOT_A_DEFINITION = re.compile(r"^(?:using|return|typedef|namespace|class|struct|enum|friend)\b")


def local_functions(path):
    names = {}
    unnamed = 0
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        if line.startswith("namespace {"):
            unnamed += 1
            continue
        if unnamed and line.startswith("}  // namespace") and line.rstrip() == "}  // namespace":
            unnamed -= 1
            continue
        if not (unnamed or line.startswith("static ")):
            continue
        if NOT_A_DEFINITION.match(line) or line.rstrip().endswith(";"):
            continue
        match = DEFINITION.match(line)
        if match:
            names.setdefault(match.group(1), number)
    return names


faults = []
for folder in sorted({batch.parent for batch in build.rglob("unity/*/*.cpp")}):
    target = folder.name
    sources = set()
    for batch in folder.glob("*.cpp"):
        sources.update(m.group(1) for m in map(INCLUDE.match, batch.read_text().splitlines()) if m)
    defined = collections.defaultdict(list)
    for source in sorted(sources):
        for name, number in local_functions(root / source).items():
            defined[(str(pathlib.Path(source).parent), name)].append(f"{source}:{number}")
    for (_, name), places in sorted(defined.items()):
        if len(places) > 1:
            faults.append(f"{target}: file-local function {name} defined in more than one "
                          f"file ({', '.join(places)}); rename all but one")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
