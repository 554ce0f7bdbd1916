#!/usr/bin/env bash
# Runs libFuzzer targets built in build/fuzz (or FUZZ_BIN) for SECONDS each, an input
# slower than FUZZ_TIMEOUT seconds (10) counting as a failure:
#   scripts/fuzz.sh SECONDS [TARGET...]   (default: every target)
# and prints each one's executions and coverage; a target whose coverage is implausibly
# small for what it reads (its code is not instrumented) fails the run.
# Each starts from the bundled content and the seeds in fuzz/seeds/<name>/ and keeps what
# it finds in build/fuzz/corpus/<name>/. A crash leaves its input in build/fuzz/crashes/
# (add it to fuzz/seeds/<name>/ and to the tests) and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds per target}
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_scene fuzz_input_script fuzz_settings fuzz_project fuzz_mesh fuzz_sprite
  fuzz_clip fuzz_window_script fuzz_content_check)

seeds_for() {
  case "$1" in
    fuzz_scene) echo content/scenes content/prefabs ;;
    fuzz_input_script) echo content/input ;;
    fuzz_project) echo content ;;
    fuzz_mesh) echo content/meshes ;;
    fuzz_sprite) echo content/sprites ;;
    fuzz_clip) echo content/animations content/clips ;;
    *) ;;
  esac
}

# The fewest edges a short run of each target reaches when the code it reads is
# instrumented (about half of what 15 seconds reach).
least_coverage() {
  case "$1" in
    fuzz_scene) echo 1500 ;;
    fuzz_mesh) echo 1000 ;;
    fuzz_clip) echo 1000 ;;
    fuzz_settings | fuzz_project) echo 900 ;;
    fuzz_input_script | fuzz_window_script | fuzz_content_check) echo 800 ;;
    fuzz_sprite) echo 200 ;;
    *) echo 100 ;;
  esac
}

mkdir -p build/fuzz/crashes
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  log=${FUZZ_BIN:-build/fuzz}/$t.log
  dict=-dict=fuzz/json.dict
  [[ $t != fuzz_sprite ]] || dict=-dict=fuzz/png.dict
  [[ $t != fuzz_content_check ]] || dict=-dict=fuzz/content_check.dict
  # shellcheck disable=SC2046
  if ! "${FUZZ_BIN:-build/fuzz}/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout="${FUZZ_TIMEOUT:-10}" \
      -rss_limit_mb=2048 -max_len=65536 "$dict" \
      -artifact_prefix=build/fuzz/crashes/$name- \
      "$corpus" "fuzz/seeds/$name" $(seeds_for "$t") >"$log" 2>&1; then
    echo "$t: FAILED (see $log and build/fuzz/crashes/)"
    grep -E "^fuzz:|ERROR:|SUMMARY:" "$log" | head -5 || true
    failed=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  # The edges the target's code showed the fuzzer: a build whose engine and game are not
  # instrumented shows a few dozen, and then the run proves nothing.
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  least=$(least_coverage "$t")
  echo "$t: $runs runs in $seconds s ($rate a second), coverage $cov edges, no crash"
  if [[ -z $cov || $cov -lt $least ]]; then
    echo "$t: FAILED: coverage ${cov:-unknown} is below the $least edges of what it reads;" \
      "is the engine built with the fuzzer's instrumentation?"
    failed=1
  fi
done
exit $failed
