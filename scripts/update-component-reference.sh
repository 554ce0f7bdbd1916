#!/usr/bin/env bash
# Rewrites the component reference in docs/levels.md (between its marker comments) from
# what `runner components --markdown` prints, so it lists exactly the registered types, and
# the content schema docs/content.schema.json from `runner components --schema`.
# Needs a build (make build). Run from the repository root.
set -euo pipefail

runner=${RUNNER:-build/debug/runner}
doc=docs/levels.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$runner" components --markdown >"$work/section.md"
begin=$(head -n 1 "$work/section.md")
end=$(tail -n 1 "$work/section.md")
if ! grep -qxF "$begin" "$doc" || ! grep -qxF "$end" "$doc"; then
  echo "$doc has no marker comments '$begin' and '$end'; put them where the reference goes" >&2
  exit 1
fi
awk -v begin="$begin" -v end="$end" -v section="$work/section.md" '
  $0 == begin { while ((getline line < section) > 0) print line; skipping = 1; next }
  $0 == end { skipping = 0; next }
  !skipping { print }
' "$doc" >"$work/levels.md"
cp "$work/levels.md" "$doc"
"$runner" components --schema >"$work/content.schema.json"
cp "$work/content.schema.json" docs/content.schema.json
