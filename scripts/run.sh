#!/usr/bin/env bash
# `make run`: starts the saver (`lumivane /s`) on the current X display.
# Without a reachable display it starts a virtual one (Xvfb), runs the saver
# there for a few seconds, saves a screenshot into the build folder and says
# where it is.
set -euo pipefail
build_dir=${1:-build}
seconds=${LUMIVANE_RUN_SECONDS:-4}
program="$build_dir/app/lumivane"

if [ ! -x "$program" ]; then
  echo "No program at $program: this build has no X11 libraries (see scripts/setup-deps.sh)." >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting the saver on display $DISPLAY: move the mouse or click to leave it."
  exec "$program" /s
fi

# A still of the saver's own pictures, rendered without a display.  The
# still renderer fills this in once it is part of the build; until then
# there is nothing to render.
render_still() {
  echo "No still renderer in this build yet: only the screenshot is made."
}

work=$(mktemp -d)
server=""
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null && wait "$saver" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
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

DISPLAY=$display "$program" /s &
saver=$!
echo "The saver runs on $display for $seconds seconds..."
sleep "$seconds"

shot="$(cd "$build_dir" && pwd)/run-screenshot.png"
xwd -root -silent -display "$display" | convert xwd:- "$shot"
echo "Screenshot of the saver: $shot"
render_still
