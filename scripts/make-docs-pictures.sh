#!/usr/bin/env bash
# Remakes the README's pictures in docs/ with the project's own programs on
# a virtual X display: the saver a few seconds in, and the settings dialog.
# Usage: scripts/make-docs-pictures.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/app/lumivane"
[ -x "$program" ] || { echo "no $program: build first (make build)"; exit 1; }

numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
xvfb=$!
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -f "$numberFile"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$numberFile" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$numberFile")"

shot() { xwd -root -silent | convert xwd:- "$@"; }

"$program" /s & pids+=($!)
sleep 4
shot -quality 88 docs/saver.jpg
kill "${pids[-1]}"

xsetroot -solid '#3a6ea5'
"$program" /c & pids+=($!)
sleep 3
# The dialog alone, cut from the screen by its window's place and size.
window=$(xwininfo -root -tree | awk '/"/ && $0 !~ /has no name/ {print $1}' | tail -1)
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width/ {w=$2} /Height/ {h=$2} END {print w "x" h "+" x "+" y}')
xwd -root -silent | convert xwd:- -crop "$geometry" +repage docs/settings.png
echo "docs/saver.jpg and docs/settings.png remade"
