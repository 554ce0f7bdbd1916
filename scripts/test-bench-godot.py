#!/usr/bin/env python3
"""Tests of bench-godot.py against stand-ins for Godot and the two benchmark programs: good
figures give the table; whatever else Godot prints, figures it leaves out or times of zero
give one line saying what is wrong, never a traceback."""

import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench-godot.py")

# Godot's stand-in prints its version, or what FAKE_GODOT_OUT says with {engine} replaced by
# the physics server its project's override.cfg asks for.
FAKE_GODOT = """#!/usr/bin/env python3
import os, sys
if "--version" in sys.argv:
    print("3.2.3.stable.custom_build")
    sys.exit(0)
project = sys.argv[sys.argv.index("--path") + 1]
with open(os.path.join(project, "override.cfg")) as f:
    engine = "PhysicsServerSW" if "GodotPhysics" in f.read() else "BulletPhysicsServer"
print(os.environ["FAKE_GODOT_OUT"].replace("{engine}", engine))
"""

FAKE_BENCH_SCALE = """#!/usr/bin/env python3
import json, sys
out = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--benchmark_out=")][0]
with open(out, "w") as f:
    json.dump({"benchmarks": [{"run_type": "iteration", "time_unit": "us", "cpu_time": 2.0,
                               "coins_taken": 100}]}, f)
"""

FAKE_SCALE_FRAMES = """#!/usr/bin/env python3
import sys
with open(sys.argv[sys.argv.index("--write-level") + 1], "w") as f:
    f.write("{}")
"""

# Godot's figures for the small size (100 coins, 20 boxes, 100 ticking components).
GOOD = {"physicsEngine": "{engine}", "coins": 100, "staticBodies": 21, "sensors": 20, "workers": 100,
        "medianProcessorMicroseconds": 80.0, "medianAllThreadsMicroseconds": 80.0,
        "medianWallMicroseconds": 82.0, "coinsTaken": [100]}


def figures(**changes):
    line = dict(GOOD, **changes)
    return json.dumps({k: v for k, v in line.items() if v is not None})


class BenchGodot(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        for name, text in [("godot", FAKE_GODOT), ("bench_scale", FAKE_BENCH_SCALE),
                           ("scale_frames", FAKE_SCALE_FRAMES)]:
            path = os.path.join(self.dir.name, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def run_with(self, godot_out):
        env = dict(os.environ, FAKE_GODOT_OUT=godot_out)
        return subprocess.run([sys.executable, SCRIPT, "--godot", os.path.join(self.dir.name, "godot"),
                               "--build", self.dir.name, "--rounds", "1", "--repetitions", "1",
                               "--sizes", "small"], capture_output=True, text=True, env=env, timeout=120)

    def test_good_figures_give_the_table(self):
        for name, out in [("the figures alone", figures()),
                          ("a dictionary Godot printed after them", figures() + "\n{coins:3, note:late}"),
                          ("another object before them", '{"note": 1}\n' + figures())]:
            with self.subTest(name):
                proc = self.run_with(out)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn("40.0x", proc.stdout)  # 80 us against Runner's 2 us

    def test_bad_figures_are_one_clear_error(self):
        cases = [
            ("no figures", "Godot Engine v3.2.3", "printed no figures"),
            ("a figure left out", figures(medianWallMicroseconds=None), "printed no figures"),
            ("a figure that is no number", figures(coins="many"), "printed no figures"),
            ("no processor time", figures(medianProcessorMicroseconds=0), "measured no time"),
            ("no wall-clock time", figures(medianWallMicroseconds=0.0), "measured no time"),
            ("no coins taken", figures(coinsTaken=[]), "no coins taken"),
            ("another level", figures(coins=99), "holds 99 coins, not 100"),
        ]
        for name, out, reason in cases:
            with self.subTest(name):
                proc = self.run_with(out)
                self.assertEqual(proc.returncode, 1, proc.stdout + proc.stderr)
                self.assertNotIn("Traceback", proc.stderr)
                self.assertTrue(proc.stderr.startswith("bench-godot: "), proc.stderr)
                self.assertIn(reason, proc.stderr)


if __name__ == "__main__":
    unittest.main()
