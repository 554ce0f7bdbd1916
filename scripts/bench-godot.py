#!/usr/bin/env python3
"""The scaling benchmark's level frame in Runner beside the same level in Godot 3.2.

Runner's figure is bench_scale's BM_ScaleFrame (processor time of the benchmark thread over
3,600 frames of a loaded level, after its first frames). Godot's is the same level built by
bench/godot from the scene file Runner loads (scale_frames --write-level), played headless
with --fixed-fps 60 (every frame a sixtieth of a second of game time, nothing waited for)
and timed by its own script over the same number of frames in the processor time of
Godot's main thread, each repetition in a new Godot process; once with Bullet and once with
Godot's own physics engine. The three
are run in turn, size by size, in rounds whose order changes, and the medians of the
rounds' figures and ratios (Godot / Runner) are printed with the goal: Godot with Bullet at
least 20 times Runner's frame at every size that holds anything.

Godot is not needed to build or test Runner; without it this says so and exits 2.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = {  # scale_frames' name: coins/boxes/ticking components
    "empty": "0/0/0",
    "small": "100/20/100",
    "medium": "1000/100/1000",
    "large": "10000/1000/10000",
}
ENGINES = {"bullet": "Bullet", "godotphysics": "GodotPhysics"}
SERVERS = {"bullet": "BulletPhysicsServer", "godotphysics": "PhysicsServerSW"}  # Godot's class of each
GOAL = 20.0  # Godot with Bullet / Runner, at every size but the empty one
FRAMES = 3600  # bench_scale's BM_ScaleFrame times this many
# Far longer than any one run takes (Godot's large level: about half a minute): a program
# that hangs fails the run instead of stopping it for good.
TIMEOUT = 900
# What Godot's figures line holds (bench/godot/main.gd) that is read here, each a number.
GODOT_FIGURES = ["medianProcessorMicroseconds", "medianAllThreadsMicroseconds", "medianWallMicroseconds",
                 "coins", "staticBodies", "sensors", "workers"]


def fail(message, status=1):
    print(f"bench-godot: {message}", file=sys.stderr)
    sys.exit(status)


def find_godot(given):
    for name in [given] if given else ["godot3-server", "godot-server"]:
        path = shutil.which(name) or (name if os.path.isfile(name) else None)
        if path:
            return path
    return None


def godot_version(godot):
    try:
        out = subprocess.run([godot, "--version"], capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        fail(f"{godot}: {e}")
    return out.stdout.strip().splitlines()[-1] if out.stdout.strip() else ""


def run(command, what):
    try:
        proc = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(f"{what} did not finish in {TIMEOUT} s: {' '.join(command)}")
    except OSError as e:
        fail(f"{what} could not be run: {e}")
    if proc.returncode != 0:
        sys.stderr.write(proc.stdout[-3000:] + proc.stderr[-3000:])
        fail(f"{what} failed (status {proc.returncode}): {' '.join(command)}")
    return proc.stdout


def runner_frame(bench_scale, size, repetitions, out_file):
    """Median over repetitions of bench_scale's frame at the size, in microseconds, and the
    coins taken."""
    run([bench_scale, f"--benchmark_filter=^BM_ScaleFrame/{size}/",
         f"--benchmark_repetitions={repetitions}", f"--benchmark_out={out_file}",
         "--benchmark_out_format=json"], "bench_scale")
    try:
        with open(out_file) as f:
            report = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"bench_scale's report {out_file} cannot be read: {e}")
    return runner_figures(report, size)


def runner_figures(report, size):
    """The median frame in microseconds and the coins taken, from bench_scale's JSON report."""
    runs = [b for b in report.get("benchmarks", []) if isinstance(b, dict) and b.get("run_type") == "iteration"]
    if not runs:
        fail(f"bench_scale ran no BM_ScaleFrame at {size}")
    scales = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    times = []
    for b in runs:
        if b.get("time_unit") not in scales or not positive(b.get("cpu_time")):
            fail(f"bench_scale reported no time for BM_ScaleFrame at {size}: {b}")
        times.append(b["cpu_time"] * scales[b["time_unit"]])
    coins = runs[-1].get("coins_taken", 0)
    return statistics.median(times), int(coins) if isinstance(coins, (int, float)) else 0


def positive(x):
    return isinstance(x, (int, float)) and not isinstance(x, bool) and x > 0 and x != float("inf")


def godot_figures(out):
    """Godot's figures from its output: the last line that is a JSON object holding all of
    them; anything else Godot prints (a dictionary printed by a script, a warning) is passed
    over."""
    for line in reversed(out.splitlines()):
        if not line.startswith("{"):
            continue
        try:
            figures = json.loads(line)
        except ValueError:
            continue
        if not isinstance(figures, dict) or not all(isinstance(figures.get(k), (int, float)) for k in GODOT_FIGURES):
            continue
        for key in GODOT_FIGURES[:3]:
            if not positive(figures[key]):
                fail(f"Godot measured no time ({key} {figures[key]}): {line}")
        taken = figures.get("coinsTaken")
        if not isinstance(taken, list) or not taken or not isinstance(taken[0], (int, float)):
            fail(f"Godot's figures have no coins taken: {line}")
        return figures
    fail(f"Godot printed no figures:\n{out[-2000:]}")


def godot_frame(godot, project, level, size, repetitions):
    """Godot's frame at the level, the median over repetitions, each in a process of its own
    that builds the level once: a level built again in the same process, after the nodes of
    the one before were freed, can run up to twice as slow at the large size."""
    results = []
    for _ in range(repetitions):
        out = run([godot, "--path", project, "--fixed-fps", "60", f"--level={level}",
                   f"--frames={FRAMES}", "--repetitions=1"], "Godot")
        results.append(godot_figures(out))
    # The level Godot built holds what Runner's does: the coins, a static body for the ground
    # and for each box, a sensor for each box, the ticking components.
    coins, boxes, ticks = (int(n) for n in size.split("/"))
    built = results[0]
    expected = {"coins": coins, "staticBodies": boxes + 1, "sensors": boxes, "workers": ticks}
    for key, n in expected.items():
        if built[key] != n:
            fail(f"the Godot level of {size} holds {built[key]} {key}, not {n}")
    median = {key: statistics.median(r[key] for r in results) for key in
              ["medianProcessorMicroseconds", "medianAllThreadsMicroseconds", "medianWallMicroseconds"]}
    median["coinsTaken"] = [r["coinsTaken"][0] for r in results]
    median["physicsEngine"] = results[0].get("physicsEngine")
    return median


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0] + " Runner's bench_scale frame and Godot's "
        "(Bullet and GodotPhysics) at the four sizes, alternating over rounds; prints the "
        "medians and the ratios Godot / Runner.")
    parser.add_argument("--rounds", type=int, default=5, help="rounds of all three at every size (default 5)")
    parser.add_argument("--repetitions", type=int, default=3,
                        help="repetitions of each side in a round; a round's figure is their median (default 3)")
    parser.add_argument("--sizes", default=",".join(SIZES),
                        help="comma-separated, of " + ", ".join(SIZES) + " (default all)")
    parser.add_argument("--godot", help="the headless Godot 3.2 program (default godot3-server on the PATH)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"),
                        help="the release build holding bench_scale and scale_frames (default build/release)")
    args = parser.parse_args()
    sizes = args.sizes.split(",")
    for s in sizes:
        if s not in SIZES:
            parser.error(f"--sizes: {s} is not one of " + ", ".join(SIZES))
    if args.rounds < 1 or args.repetitions < 1:
        parser.error("--rounds and --repetitions are at least 1")

    godot = find_godot(args.godot)
    if godot is None:
        fail("Godot 3.2 (headless) is not installed, so there is nothing to compare with: "
             "install it (on Debian: apt-get install godot3-server) or give its program with "
             "--godot. Runner's own build and tests do not need it.", 2)
    version = godot_version(godot)
    if not version.startswith("3.2"):
        fail(f"{godot} is Godot {version or '(no version printed)'}; the level is written for 3.2", 2)
    programs = {name: os.path.join(args.build, name) for name in ["bench_scale", "scale_frames"]}
    for name, path in programs.items():
        if not os.access(path, os.X_OK):
            fail(f"{path} is missing: build the release preset first (make bench-godot does)")

    with tempfile.TemporaryDirectory(prefix="runner-bench-godot-") as tmp:
        # A copy of the project for each physics engine, told which one by its override.cfg
        # (the engine is chosen at Godot's start, before any script runs).
        projects = {}
        for key, engine in ENGINES.items():
            projects[key] = os.path.join(tmp, key)
            shutil.copytree(os.path.join(ROOT, "bench", "godot"), projects[key])
            with open(os.path.join(projects[key], "override.cfg"), "w") as f:
                f.write(f'[physics]\n\n3d/physics_engine="{engine}"\n')
        levels = {}
        for s in sizes:
            levels[s] = os.path.join(tmp, f"{s}.json")
            run([programs["scale_frames"], "--size", s, "--write-level", levels[s]], "scale_frames")

        print(f"Godot: {godot} {version}; load average at the start: "
              + " ".join(f"{x:.1f}" for x in os.getloadavg()) + f" over {os.cpu_count()} processors")
        sides = ["runner"] + list(ENGINES)
        figures = {s: {side: [] for side in sides} for s in sizes}
        coins = {s: {side: [] for side in sides} for s in sizes}
        ratios = {s: {key: [] for key in ENGINES} for s in sizes}
        for r in range(args.rounds):
            for s in sizes:
                # Each round starts with another side, so that a change in the machine's
                # load weighs on all alike.
                order = sides[r % 3:] + sides[:r % 3]
                this = {}
                for side in order:
                    if side == "runner":
                        this[side], taken = runner_frame(programs["bench_scale"], SIZES[s],
                                                         args.repetitions, os.path.join(tmp, "out.json"))
                    else:
                        result = godot_frame(godot, projects[side], levels[s], SIZES[s], args.repetitions)
                        if result["physicsEngine"] != SERVERS[side]:
                            fail(f"Godot ran {result['physicsEngine']} where {ENGINES[side]} was asked for")
                        this[side] = result["medianProcessorMicroseconds"]
                        taken = int(statistics.median(result["coinsTaken"]))
                        threads = result["medianAllThreadsMicroseconds"] / this[side]
                        busy = this[side] / result["medianWallMicroseconds"]
                        if threads > 1.05 or busy < 0.9:
                            print(f"  note: Godot {side} at {s}: all threads {threads:.2f}x the main "
                                  f"thread, main thread busy {busy:.0%} of the wall-clock time")
                    figures[s][side].append(this[side])
                    coins[s][side].append(taken)
                for key in ENGINES:
                    if abs(coins[s][key][-1] - coins[s]["runner"][-1]) > 0.02 * coins[s]["runner"][-1]:
                        print(f"  note: at {s} Runner took {coins[s]['runner'][-1]} coins, Godot {key} "
                              f"{coins[s][key][-1]}")
                    ratios[s][key].append(this[key] / this["runner"])
                print(f"round {r + 1} {SIZES[s]:>16}: Runner {this['runner']:9.2f} us, Godot Bullet "
                      f"{this['bullet']:9.1f} us ({ratios[s]['bullet'][-1]:6.1f}x), GodotPhysics "
                      f"{this['godotphysics']:9.1f} us ({ratios[s]['godotphysics'][-1]:6.1f}x)", flush=True)

        print("\nMedians over rounds, per frame (processor time of the thread that runs the level), "
              "and the ratio Godot / Runner:")
        print(f"  {'size':>16}  {'Runner':>10}  {'Godot Bullet':>12}  {'ratio':>6}  "
              f"{'GodotPhysics':>12}  {'ratio':>6}  coins taken (R/B/G)  goal: Bullet >= {GOAL:g}x")
        missed = 0
        for s in sizes:
            med = {side: statistics.median(figures[s][side]) for side in sides}
            ratio = {key: statistics.median(ratios[s][key]) for key in ENGINES}
            taken = "/".join(str(int(statistics.median(coins[s][side]))) for side in sides)
            if s == "empty":
                verdict = "(no goal)"
            elif ratio["bullet"] >= GOAL:
                verdict = "met"
            else:
                verdict = f"MISSED ({ratio['bullet'] / GOAL:.0%} of it)"
                missed += 1
            print(f"  {SIZES[s]:>16}  {med['runner']:8.2f}us  {med['bullet']:10.1f}us  "
                  f"{ratio['bullet']:5.1f}x  {med['godotphysics']:10.1f}us  {ratio['godotphysics']:5.1f}x  "
                  f"{taken:>19}  {verdict}")
        print("load average at the end: " + " ".join(f"{x:.1f}" for x in os.getloadavg()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
