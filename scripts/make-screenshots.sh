#!/usr/bin/env bash
# Plays the game in a window on a virtual display and saves the README's screenshots in
# docs/screenshots/: the start, a stretch, a wide pose, a failure, the frame of a hit and a
# second after it, the finish, and two late levels.
# Needs a build (make build) and xvfb-run. Run from the repository root.
set -euo pipefail

runner=${RUNNER:-build/debug/runner}
out=docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Frames of exactly 1/60 s of game time, so the pictures do not depend on the machine.
play() { # name, frames, window script events, [runner options...]
  local name=$1 frames=$2 events=$3
  shift 3
  printf '{"frameSeconds": 0.0166667, "events": [%s]}\n' "$events" >"$work/$name.json"
  xvfb-run -a -s '-screen 0 1280x1024x24' "$runner" play --frames "$frames" \
    --data-dir "$work/data-$name" --window-script "$work/$name.json" "$@" >/dev/null 2>&1
}
shot() { printf '{"frame": %d, "do": "screenshot", "file": "%s"}' "$1" "$out/$2"; }

play start 32 "$(shot 30 start.png)"
play stretch 62 '{"frame": 10, "do": "mouse-down", "at": [244, 600]},
  {"frame": 12, "do": "mouse-move", "at": [244, 520]},
  {"frame": 14, "do": "mouse-move", "at": [244, 420]}, '"$(shot 60 stretch.png)"
play wide 62 '{"frame": 10, "do": "mouse-down", "at": [244, 600]},
  {"frame": 12, "do": "mouse-move", "at": [244, 690]},
  {"frame": 14, "do": "mouse-move", "at": [244, 780]}, '"$(shot 60 wide.png)"
# A saved game standing at level id $2, in the data folder of the run named $1.
at_level() { mkdir -p "$work/data-$1" && printf '{"ints": {"LevelId": %d}}\n' "$2" >"$work/data-$1/settings.json"; }

play failure 175 "$(shot 170 failure.png)" --input content/input/dead-zone-restart.json
# Level 3 held still into its block: the body meets it in frame 267 (a headless run of the
# same script says so), and the fail panel waits a second.
at_level hit 3
play hit 330 "$(shot 267 impact.png), $(shot 327 impact-1s.png)" --input content/input/obstacle-fail.json
# Two late levels, played by the autopilot.
at_level late11 11
play late11 400 "$(shot 396 level-11.png)" --autopilot
at_level late12 12
play late12 400 "$(shot 396 level-12.png)" --autopilot
# Level 3 run to its finish: the line is crossed in frame 630 or so (a headless run of the
# same script logs "Finish reached" there); the confetti is up and the tally counting.
at_level finish 3
play finish 680 "$(shot 675 finish.png)" --input content/input/finish-and-next.json
ls -l "$out"
