#!/usr/bin/env bash
# `make run`: starts the saver (`lumivane /s`) on the current Wayland
# compositor or X display.
# Without a reachable display it starts a virtual one (Xvfb), runs the saver
# there for a few seconds, saves a screenshot into the build folder, renders
# a still with lumivane-render and says where both are.
set -euo pipefail
build_dir=${1:-build}
seconds=${LUMIVANE_RUN_SECONDS:-4}
program="$build_dir/app/lumivane"

if [ ! -x "$program" ]; then
  echo "No program at $program: this build has no desktop libraries (see scripts/setup-deps.sh)." >&2
  exit 1
fi

# A compositor's socket, named as a client finds it.
wayland_socket=""
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  case "$WAYLAND_DISPLAY" in
    /*) wayland_socket=$WAYLAND_DISPLAY ;;
    *) wayland_socket=${XDG_RUNTIME_DIR:-}/$WAYLAND_DISPLAY ;;
  esac
fi
if [ -n "$wayland_socket" ] && [ -S "$wayland_socket" ]; then
  # Where the compositor has no layer surfaces, the program goes to its
  # XWayland by itself.
  echo "Starting the saver on the Wayland compositor $WAYLAND_DISPLAY: move the mouse or click to leave it."
  exec "$program" /s
fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting the saver on display $DISPLAY: move the mouse or click to leave it."
  exec "$program" /s
fi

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

work=$(mktemp -d)
server=""
saver=""
# Ending the virtual display ends the saver on it too.
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  if [ -n "$saver" ]; then
    wait "$saver" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "No X display here: starting a virtual one (Xvfb, 1280 x 720)."
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start." >&2
  exit 1
fi
display=":$(head -n1 "$work/display")"

# On the virtual display, whatever compositor the environment names.
env -u WAYLAND_DISPLAY DISPLAY="$display" "$program" /s &
saver=$!
echo "The saver runs on $display for $seconds seconds..."
sleep "$seconds"

shot="$(cd "$build_dir" && pwd)/run-screenshot.png"
xwd -root -silent -display "$display" | convert xwd:- "$shot"
echo "Screenshot of the saver: $shot"
render_still "$build_dir"
