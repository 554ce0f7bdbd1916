#!/usr/bin/env python3
"""Checks that includes run one way: from a layer to its own or a lower layer, never up.

The layers, lowest first. A folder's files may include files of their own folder and of
folders on lower lines; folders that share a line may not include each other. A file
belongs to the longest folder of the table its path starts with; a source file under
engine/, game/ or app/ in no listed folder is an error too, so a new folder is placed
before it is used. Only quoted includes of the project's own files are read.
"""

LAYERS = """
engine/core
engine/scene
engine/store
engine/runtime
engine/input engine/render
engine/physics engine/ui
engine/animation engine/plugins
engine/host
engine/host/gl
engine/host/window
game
app
bench fuzz
tests
"""

import argparse
import os
import re
import sys

CHECKED_ROOTS = ("engine", "game", "app", "bench", "fuzz", "tests")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def parse_layers(text):
    rank = {}
    for level, line in enumerate(l for l in text.splitlines() if l.strip()):
        for folder in line.split():
            rank[folder] = level
    return rank


def folder_of(path, rank):
    """The longest folder of the table that holds `path`, or None."""
    best = None
    for folder in rank:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root, rank):
    """Returns the faults as 'file:line: message' strings."""
    faults = []
    for top in CHECKED_ROOTS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                own = folder_of(path, rank)
                if own is None:
                    faults.append(f"{path}:1: in no layer; add its folder to the table")
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if not os.path.exists(os.path.join(root, target)):
                            continue  # a file beside it or a system header
                        other = folder_of(target, rank)
                        if other is None or other == own:
                            continue
                        if rank[other] > rank[own]:
                            faults.append(f"{path}:{number}: includes {target}: {own} is below "
                                          f"{other}, so it may not include it")
                        elif rank[other] == rank[own]:
                            faults.append(f"{path}:{number}: includes {target}: {own} and "
                                          f"{other} are one layer and may not include each "
                                          "other")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."),
                        help="the source tree (default: this script's project)")
    args = parser.parse_args()
    faults = check(args.root, parse_layers(LAYERS))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
