#!/usr/bin/env bash
# `make run`: starts the saver on the current display.
set -euo pipefail
build_dir=${1:-build}

# --- still rendering (needs no display) --------------------------------------
# Renders one full picture of the saver (its first 101 batches) at 1280 x 720
# with lumivane-render and prints where it is.  The seed is the time of day,
# as the saver itself would take it.
render_still() {
  local build_dir=$1
  local out_dir=$build_dir/run
  local still=$out_dir/still.png
  local seed=$(( $(date +%s) % 86400 ))
  mkdir -p "$out_dir"
  "$build_dir/tools/render/lumivane-render" --quiet --size 1280x720 --seed "$seed" \
    --batches 101 "$still"
  echo "A still of the saver (1280x720, seed $seed): $still"
}
# ------------------------------------------------------------------------------

echo "The paint engine is built (its tests: make test; its speed: make bench)."
echo "No saver program exists yet, so there is nothing to start on a display."
if [ -z "${DISPLAY:-}" ]; then
  render_still "$build_dir"
fi
