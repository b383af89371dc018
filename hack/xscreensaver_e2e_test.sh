#!/usr/bin/env bash
# The hack under the real host: XScreenSaver, on a private Xvfb, with a
# configuration whose only program is `lumivane-hack -root`.  Activating
# the host must blank the screen with the hack's dabs; deactivating it must
# end the hack.  XScreenSaver starts no hack as root, so as root the test
# runs the host as an ordinary user of its own.
#
#   xscreensaver_e2e_test.sh HACK_BINARY SCREENSHOT_DIR
set -euo pipefail
hack=$1
screens=$(mkdir -p "$2" && cd "$2" && pwd)
for program in xscreensaver xscreensaver-command Xvfb convert; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is missing" >&2; exit 1; }
done

user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  user=lumivane-host-test
  id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
fi
# Where the host's user can reach the hack, whatever the build tree's rights.
work=$(mktemp -d)
chmod 755 "$work"
cp "$hack" "$work/lumivane-hack"
chmod 755 "$work/lumivane-hack"
[ "$(id -u)" -eq 0 ] && chown "$user" "$work"

as_user() {
  if [ "$(id -un)" = "$user" ]; then bash -c "$1"; else su "$user" -s /bin/bash -c "$1"; fi
}

cleanup() {
  pkill -u "$user" -x xscreensaver || true
  pkill -u "$user" -x lumivane-hack || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, free for the host's user (-ac), whose number the
# server writes once it listens.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -ac 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
disown "$xvfb"
number=""
for _ in $(seq 1 100); do
  number=$(tr -d '[:space:]' <"$work/display")
  [ -n "$number" ] && break
  sleep 0.1
done
[ -n "$number" ] || { echo "FAIL: no Xvfb" >&2; exit 1; }
display=":$number"

home=$(as_user 'echo $HOME')
as_user "cat > '$home/.xscreensaver' <<CONFIG
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	$work/lumivane-hack -root \\\\n
CONFIG"

as_user "cd '$home' && DISPLAY=$display nohup xscreensaver -no-splash >'$work/host.log' 2>&1 &"
for _ in $(seq 1 50); do
  as_user "DISPLAY=$display xscreensaver-command -version" >/dev/null 2>&1 && break
  sleep 0.2
done
as_user "DISPLAY=$display xscreensaver-command -activate" >/dev/null

running() { pgrep -u "$user" -f "$work/lumivane-hack" >/dev/null; }
for _ in $(seq 1 50); do running && break; sleep 0.2; done
running || { echo "FAIL: the host started no hack" >&2; cat "$work/host.log" >&2; exit 1; }

# Dabs on white: many colours, white among them, after a few seconds.
colours=0
for _ in $(seq 1 20); do
  sleep 0.5
  DISPLAY=$display import -window root "$screens/xscreensaver.png"
  colours=$(convert "$screens/xscreensaver.png" -format %k info:)
  [ "$colours" -ge 500 ] && break
done
white=$(convert "$screens/xscreensaver.png" -fill black +opaque white -fill white -opaque white \
  -format '%[fx:mean*w*h]' info:)
echo "screen: $colours colours, $white white pixels"
[ "$colours" -ge 500 ] || { echo "FAIL: the screen shows no dabs" >&2; exit 1; }
[ "${white%.*}" -ge 100 ] || { echo "FAIL: no white canvas under the dabs" >&2; exit 1; }

as_user "DISPLAY=$display xscreensaver-command -deactivate" >/dev/null
for _ in $(seq 1 50); do running || break; sleep 0.2; done
if running; then echo "FAIL: the hack still runs after deactivation" >&2; exit 1; fi
echo "PASS"
