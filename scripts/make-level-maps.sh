#!/usr/bin/env bash
# Draws the level maps shown in the README and docs/levels.md into docs/maps/: the map of
# one level (Level10, the one with the most kinds of pieces) and the contact sheet of all.
# Needs a build (make build). Run from the repository root.
set -euo pipefail

runner=${RUNNER:-build/debug/runner}
out=docs/maps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

"$runner" check --all --map "$work" >/dev/null
cp "$work/Level10.png" "$work/contact-sheet.png" "$out/"
ls -l "$out"
