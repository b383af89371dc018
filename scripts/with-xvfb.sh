#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb, which picks a free
# display itself (-displayfd) and is stopped when the command ends, however
# it ends.  The command's exit status is the script's.
#
#   scripts/with-xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: run scripts/setup-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server writes its display number on the descriptor once it listens.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
server=$!
number=
if ! read -r -t 30 number <"$work/display" || [ -z "$number" ]; then
  echo "Xvfb did not report a display" >&2
  exit 1
fi
export DISPLAY=:$number
"$@"
