#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own floor of the house."""
import pathlib
import re
import sys

FLOORS = {"base": 0, "host": 1, "ui": 2, "catalogue": 3, "search": 4, "browser": 4, "documents": 4, "app": 5}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^/"]+)/')

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
faults = 0
for folder, floor in FLOORS.items():
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if m and FLOORS.get(m.group(1), -1) > floor:
                print(f"{path.relative_to(root)}:{number}: {folder}/ includes {m.group(1)}/: {line.strip()}")
                faults += 1
sys.exit(1 if faults else 0)
