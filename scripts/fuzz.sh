#!/usr/bin/env bash
# Runs libFuzzer targets built in build/fuzz for SECONDS each:
#   scripts/fuzz.sh SECONDS [TARGET...]   (default: every target)
# Each starts from the bundled content and the seeds in fuzz/seeds/<name>/ and keeps what
# it finds in build/fuzz/corpus/<name>/. A crash leaves its input in build/fuzz/crashes/
# (add it to fuzz/seeds/<name>/ and to the tests) and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds per target}
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_scene fuzz_input_script fuzz_settings fuzz_project)

seeds_for() {
  case "$1" in
    fuzz_scene) echo content/scenes content/prefabs ;;
    fuzz_input_script) echo content/input ;;
    fuzz_project) echo content ;;
    *) ;;
  esac
}

mkdir -p build/fuzz/crashes
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  log=build/fuzz/$t.log
  # shellcheck disable=SC2046
  if ! build/fuzz/$t -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -dict=fuzz/json.dict \
      -artifact_prefix=build/fuzz/crashes/$name- \
      "$corpus" "fuzz/seeds/$name" $(seeds_for "$t") >"$log" 2>&1; then
    echo "$t: FAILED (see $log and build/fuzz/crashes/)"
    grep -E "^fuzz:|ERROR:|SUMMARY:" "$log" | head -5 || true
    failed=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$t: $runs runs in $seconds s ($rate a second), no crash"
done
exit $failed
