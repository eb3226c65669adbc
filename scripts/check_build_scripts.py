#!/usr/bin/env python3
"""Checks that every script that builds shares the one compiler cache: it
sources scripts/ccache_env.sh and sets no cache folder of its own.

    check_build_scripts.py scripts
"""
import pathlib
import re
import sys

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "scripts")
faults = []
for script in sorted(folder.glob("*.sh")):
    text = script.read_text()
    if script.name == "ccache_env.sh" or not re.search(r"^\s*cmake\b", text, re.M):
        continue
    if not re.search(r'^\s*source\s+"?\$root/scripts/ccache_env\.sh"?\s*$', text, re.M):
        faults.append(f"{script.name}: builds without sourcing scripts/ccache_env.sh")
    if re.search(r"CCACHE_DIR\s*=", text):
        faults.append(f"{script.name}: sets a compiler cache folder of its own")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
