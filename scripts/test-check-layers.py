#!/usr/bin/env python3
"""Tests of check-layers.py on small trees: it passes a tree that keeps the order and
fails, naming file, line and both folders, on each kind of fault."""

import importlib.util
import os
import tempfile
import unittest

spec = importlib.util.spec_from_file_location(
    "check_layers", os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

RANK = check_layers.parse_layers(check_layers.LAYERS)


class Tree:
    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        for path, text in files.items():
            full = os.path.join(self.dir.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def faults(self):
        return check_layers.check(self.dir.name, RANK)


BASE = {
    "engine/core/Object.h": "#pragma once\n",
    "engine/scene/Json.h": '#pragma once\n#include "engine/core/Object.h"\n',
    "engine/runtime/Runtime.h": '#pragma once\n#include "engine/scene/Json.h"\n',
    "engine/input/Input.h": '#include "engine/runtime/Runtime.h"\n#include <vector>\n',
    "engine/render/Mesh.h": '#include "engine/core/Object.h"\n',
    "engine/host/gl/Draw.cpp": '#include "engine/host/Frame.h"\n#include "Local.h"\n',
    "engine/host/Frame.h": '#include "engine/render/Mesh.h"\n',
    "game/Level.cpp": '#include "engine/input/Input.h"\n',
}


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_the_order_passes(self):
        self.assertEqual(Tree(BASE).faults(), [])

    def test_each_fault_is_named_with_its_file_and_line(self):
        cases = [
            ("a back-include from core", "engine/core/Object.cpp",
             '#include "engine/core/Object.h"\n#include "engine/runtime/Runtime.h"\n',
             "engine/core/Object.cpp:2: includes engine/runtime/Runtime.h: engine/core is "
             "below engine/runtime"),
            ("the engine including the game", "engine/render/Mesh.cpp",
             '#include "game/Level.cpp"\n', "engine/render/Mesh.cpp:1: includes game/Level.cpp"),
            ("a host's drawing including the window", "engine/host/gl/Other.cpp",
             '#include "engine/host/window/Sdl.h"\n',
             "engine/host/gl/Other.cpp:1: includes engine/host/window/Sdl.h: engine/host/gl is "
             "below engine/host/window"),
            ("rooms of one floor", "engine/render/Pick.cpp", '#include "engine/input/Input.h"\n',
             "engine/render and engine/input are one layer"),
            ("a folder in no layer", "engine/audio/Mixer.cpp", "\n",
             "engine/audio/Mixer.cpp:1: in no layer"),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                files = dict(BASE)
                files[path] = text
                if "window/Sdl.h" in text:
                    files["engine/host/window/Sdl.h"] = "#pragma once\n"
                faults = Tree(files).faults()
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(expected, faults[0])

    def test_the_program_exits_with_failure_on_a_fault(self):
        files = dict(BASE)
        files["engine/scene/Back.h"] = '#include "engine/input/Input.h"\n'
        tree = Tree(files)
        import subprocess
        import sys
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers.py")
        bad = subprocess.run([sys.executable, script, tree.dir.name], capture_output=True,
                             text=True)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("engine/scene/Back.h:1:", bad.stderr)
        good = subprocess.run([sys.executable, script, Tree(BASE).dir.name], capture_output=True,
                              text=True)
        self.assertEqual(good.returncode, 0, good.stderr)


if __name__ == "__main__":
    unittest.main()
