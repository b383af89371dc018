#!/usr/bin/env bash
# Runs libFuzzer targets built in a fuzz tree, each for the given seconds on
# its corpus there (topped up from the committed seeds in fuzz/corpus), one
# process per target and up to JOBS targets at a time.  Every target runs
# whatever happens to the others.  Prints each target's executions, the end
# of the log of each that failed, and last one line per failed target with
# the artefacts libFuzzer wrote for it; fails when any target failed.
#
#   fuzz/run-targets.sh FUZZ_DIR SECONDS JOBS TARGET...
#
# A target's log is FUZZ_DIR/fuzz_TARGET.log; its artefacts (crash-*,
# leak-*, timeout-*, oom-*) are FUZZ_DIR/fuzz_TARGET-*.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 4 ]; then
  echo "usage: $0 FUZZ_DIR SECONDS JOBS TARGET..." >&2
  exit 2
fi
dir=$1
seconds=$2
jobs=$3
shift 3

# One target's run; its status goes to FUZZ_DIR/fuzz_TARGET.status.
run_one() {
  local dir=$1 seconds=$2 target=$3
  mkdir -p "$dir/corpus/$target"
  cp -n "fuzz/corpus/$target"/* "$dir/corpus/$target/" 2>/dev/null || true
  local status=0
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/fuzz_$target-" "$dir/corpus/$target" "fuzz/corpus/$target" \
    >"$dir/fuzz_$target.log" 2>&1 || status=$?
  echo "$status" >"$dir/fuzz_$target.status"
}
export -f run_one

for target in "$@"; do rm -f "$dir/fuzz_$target.status"; done
printf '%s\n' "$@" | xargs -P "$jobs" -I '{}' bash -c 'run_one "$@"' _ "$dir" "$seconds" '{}'

failures=()
for target in "$@"; do
  log=$dir/fuzz_$target.log
  status=$(cat "$dir/fuzz_$target.status" 2>/dev/null || echo "not run")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1)
  echo "fuzz_$target: $seconds s, ${runs:-no} executions"
  [ "$status" = 0 ] && continue
  tail -40 "$log" 2>/dev/null || true
  # libFuzzer names each file it writes: "Test unit written to PATH".
  artefacts=$(sed -n 's/.*Test unit written to //p' "$log" 2>/dev/null | paste -sd ' ')
  failures+=("fuzz_$target failed (status $status): ${artefacts:-no artefact written, see $log}")
done
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  exit 1
fi
