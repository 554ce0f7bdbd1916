#!/usr/bin/env bash
# Measures the processor time the window takes, in % of one core, over a few seconds of
# real time: once paused in the menu (Esc after half a second), once playing (the autopilot
# runs the level), on a virtual display. Reads the program's own user and system time from
# /proc/<pid>/stat. Needs a build and xvfb-run; run from the repository root.
set -euo pipefail

runner=${RUNNER:-build/app/runner}
seconds=${SECONDS_MEASURED:-5}
# Seconds left to the start-up and the first frames before measuring (more on a busy machine).
settle=${SETTLE:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu_time() { # pid: user + system time in clock ticks
  awk '{print $14 + $15}' "/proc/$1/stat"
}

measure() { # name, window script, runner options...
  local name=$1 script=$2
  shift 2
  printf '%s\n' "$script" >"$work/$name.json"
  # Ended by its frame count, well after the measurement.
  local frames=$(((settle + seconds + 2) * 60))
  xvfb-run -a -s '-screen 0 1280x1024x24' sh -c \
    'pidfile=$1; shift; "$@" >/dev/null 2>&1 & echo $! >"$pidfile"; wait' \
    sh "$work/$name.pid" "$runner" play --frames "$frames" --data-dir "$work/data-$name" \
    --window-script "$work/$name.json" "$@" &
  local host=$!
  sleep "$settle"
  local pid
  pid=$(cat "$work/$name.pid")
  local before after
  before=$(cpu_time "$pid")
  sleep "$seconds"
  after=$(cpu_time "$pid")
  wait "$host" || true
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v n="$name" \
    'BEGIN { printf "%-8s %5.1f %% of a core over %d s\n", n, 100 * t / hz / s, s }'
}

measure paused '{"events": [{"frame": 30, "do": "key", "key": "escape"}]}'
measure playing '{"events": []}' --autopilot
