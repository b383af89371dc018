#!/usr/bin/env bash
# The Debian package under the real screen-saver hosts, each host run as an
# ordinary user with a fresh home, its own D-Bus session and its own Xvfb:
#
#   XScreenSaver   its settings app lists Lumivane, shows our description
#                  and a preview of the hack; the Settings dialog offers the
#                  speed slider (at our default) and the frame-rate switch;
#                  what is set there lands in ~/.xscreensaver and on the
#                  hack's command line, and the daemon then blanks the
#                  screen with the hack so set.
#   xsecurelock    runs the hack full screen, both named as its saver and
#                  picked from ~/.xscreensaver by its saver_xscreensaver
#                  module, and ends it when xsecurelock itself is ended.
#   mate-screensaver
#                  its preferences list Lumivane (selected, as the settings
#                  name it); the daemon runs the hack full screen when
#                  activated and ends it when deactivated.
#
# The package is installed for the test and removed again on exit, with
# every process and folder the test started, whatever the outcome.  Where a
# lumivane package, or any file of the package, is on the machine already,
# the test does nothing.  What the GTK programs show is read through their
# accessibility tree (a11y-query.py beside this script).  One line per host,
# PASS or FAIL with what was seen; the screenshots are kept.
#
#   test-hosts.sh DEB_FILE SCREENSHOT_DIR
#
# The checks are called by name and the clean-up from traps, code that
# ShellCheck would take for unreachable:
# shellcheck disable=SC2317
set -euo pipefail
shopt -s inherit_errexit

[ $# -eq 2 ] || { echo "usage: $0 DEB_FILE SCREENSHOT_DIR" >&2; exit 2; }
deb=$(realpath "$1")
[ -f "$deb" ] || { echo "$0: no package at $1" >&2; exit 2; }
shots=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "host tests skipped: installing the package needs root"
  exit 0
fi
status=$(dpkg-query -W -f='${db:Status-Status}' lumivane 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
  echo "host tests skipped: a lumivane package is on this machine already ($status), and this test would replace and then remove it"
  exit 0
fi
# Nor over files of the package's that are there without it (`make install`
# writes the hack and its description to the same places).
while read -r path; do
  if [ -e "/$path" ]; then
    echo "host tests skipped: /$path is on this machine already, and installing and removing the package would replace and then delete it"
    exit 0
  fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./||; /[^/]$/p')

for program in Xvfb xscreensaver xscreensaver-command xscreensaver-settings xsecurelock \
               mate-screensaver mate-screensaver-command mate-screensaver-preferences \
               dbus-daemon gsettings xdotool xwininfo xrdb import convert xmllint runuser; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is missing" >&2; exit 1; }
done
# Debian's Python, which has the GObject bindings, whatever python3 comes
# first on PATH.
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
  { echo "FAIL: Python's GObject bindings (python3-gi) are missing" >&2; exit 1; }
# The accessibility bus, through which the GTK programs' widgets are read.
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "FAIL: at-spi2-core is missing" >&2; exit 1; }

hack=/usr/libexec/xscreensaver/lumivane-hack
tab=$'\t'
description=/usr/share/xscreensaver/config/lumivane-hack.xml

# XScreenSaver starts no hack as root, and none of the hosts is meant to run
# as root, so they run as a user of their own.
user=lumivane-host-test
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"

# Everything per run lives here: the hosts' homes, logs, the display numbers.
# Readable by the user, who also runs the accessibility probe from it.
work=$(mktemp -d)
chmod 755 "$work"
cp "$here/a11y-query.py" "$work/"
chmod 644 "$work/a11y-query.py"
query=$work/a11y-query.py

# Every process a host run starts carries LUMIVANE_HOST_TEST=<this shell>-<run>
# in its environment, passed on to its children and to the services its
# D-Bus session starts, whether they fork off or not.  Hosts that give their
# hacks an environment of their own (mate-screensaver does) still are their
# parents.  That is how the test finds its processes, and ends exactly those.
mark="LUMIVANE_HOST_TEST=$$"

# The live processes whose environment, or an ancestor's, holds an entry
# matching the regular expression $1, as "PID<TAB>command line".  Zombies
# are left out.
procs() {
  local marked
  marked=$(grep -lzE -- "$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | tr '\n' ' ' || true)
  ps -eo pid=,ppid=,stat=,args= | awk -v marked="$marked" '
    BEGIN { n = split(marked, m, " "); for (i = 1; i <= n; i++) ours[m[i]] = 1 }
    {
      p = $1; parent[p] = $2; state[p] = $3; order[++count] = p
      sub(/^ *[0-9]+ +[0-9]+ +[^ ]+ */, ""); command[p] = $0
    }
    END {
      for (i = 1; i <= count; i++) {
        p = order[i]
        q = p
        while (q > 1 && !(q in ours)) q = parent[q]
        if ((q in ours) && state[p] !~ /^Z/) print p "\t" command[p]
      }
    }'
}

end_procs() {
  local pids _
  pids=$(procs "$1" | cut -f1)
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086  # a list of numbers
  kill -TERM $pids 2>/dev/null || true
  for _ in $(seq 1 30); do
    [ -z "$(procs "$1")" ] && return 0
    sleep 0.1
  done
  pids=$(procs "$1" | cut -f1)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}

# A process that has ended, or only waits to be reaped.
ended() { [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" = Z ]; }

installed=false
check_pid=""
cleanup() {
  local pid
  # A check still running (the test was interrupted) goes first.
  if [ -n "$check_pid" ]; then
    kill "$check_pid" 2>/dev/null || true
    wait "$check_pid" 2>/dev/null || true
  fi
  end_procs "^$mark-"
  if [ -f "$work/xvfb.pids" ]; then
    while read -r pid; do
      kill "$pid" 2>/dev/null || true
      wait_for 5 ended "$pid" || true
    done <"$work/xvfb.pids"
  fi
  if $installed; then
    dpkg --purge lumivane >"$work/purge.log" 2>&1 || { echo "could not remove the package:" >&2; cat "$work/purge.log" >&2; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "Installing $(basename "$deb") for the host tests"
installed=true
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: the package does not install" >&2
  exit 1
fi
for path in "$hack" "$description" /usr/share/applications/screensavers/lumivane.desktop; do
  [ -f "$path" ] || { echo "FAIL: the package installed no $path" >&2; exit 1; }
done

# ---------------------------------------------------------------- a host run

# The state of one host run: its name, its processes' mark, the user's home
# and runtime folder, the display and the session bus.  Set by start_run in
# the subshell the run's check lives in.
run="" token="" home="" rundir="" display="" bus="" xvfb="" screen=""
extra_env=()

# A command as the run's user, in the run's session only: a clean
# environment, in English, at home.
as_user() {
  runuser -u "$user" -- env -i -C "$home" HOME="$home" USER="$user" LOGNAME="$user" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR="$rundir" \
    ${bus:+DBUS_SESSION_BUS_ADDRESS="$bus"} "${extra_env[@]}" "$token" "$@"
}

# Ends the check with a reason, and a screenshot of how the run's screen
# looked then.
fail() {
  echo "$*" >"$work/$check.why"
  [ -z "$run" ] || DISPLAY=$display import -window root "$shots/$run-failed.png" 2>/dev/null || true
  exit 1
}
seen() { echo "$*" >>"$work/$check.seen"; }

# Calls "$@" every 0.2 s until it succeeds or $1 seconds have passed.
wait_for() {
  local tries=$(($1 * 5)) i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# start_run NAME WxHxD: a fresh home and runtime folder, an Xvfb of that
# size free for the user (-ac) whose number the server writes once it
# listens, and a session bus.
start_run() {
  end_run
  run=$1 screen=${2%x*}
  token="$mark-$run"
  home=$(mktemp -d "$work/home-$run.XXXX")
  rundir=$(mktemp -d "$work/run-$run.XXXX")
  chown "$user:" "$home" "$rundir"
  chmod 700 "$home" "$rundir"
  : >"$work/$run.display"
  Xvfb -displayfd 3 -screen 0 "$2" -ac -nolisten tcp 3>"$work/$run.display" >"$work/$run.xvfb.log" 2>&1 &
  xvfb=$!
  echo "$xvfb" >>"$work/xvfb.pids"
  wait_for 10 grep -q '[0-9]' "$work/$run.display" || fail "Xvfb did not start"
  display=":$(tr -d '[:space:]' <"$work/$run.display")"
  # --fork: the daemon is ready once this returns; it is found by its mark.
  bus=""
  as_user dbus-daemon --session --fork --address="unix:path=$rundir/bus" --print-address=1 >"$work/$run.bus"
  bus=$(head -n 1 "$work/$run.bus")
  [ -n "$bus" ] || fail "no D-Bus session"
}

# Ends the run's processes and its Xvfb, and waits for the server to have
# gone: a server still closing its sockets could take the next run's
# clients, which would find their display gone from under them.
end_run() {
  [ -n "$run" ] || return 0
  end_procs "^$token\$"
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  sed -i "/^$xvfb\$/d" "$work/xvfb.pids"
  run=""
}

# The run's live processes whose command line matches the regular expression.
find_procs() { procs "^$token\$" | awk -F '\t' -v re="$1" '$2 ~ re'; }
running() { [ -n "$(find_procs "$1")" ]; }
stopped() { ! running "$1"; }
alive() { procs "^$token\$" | cut -f1 | grep -x "$1" >/dev/null; }
# The first line of its input, reading all of it: a pipe that stops reading
# early would fail its writer, and with it the test, under pipefail.
first() { sed -n 1p; }

# The accessibility tree of a GTK program of the run (see a11y-query.py).
tree() { as_user "$python" "$query" tree "$1" 2>/dev/null; }
tree_has() { grep -P -- "$2" >/dev/null <<<"$(tree "$1")"; }
shows() { as_user "$python" "$query" find "$@" >/dev/null 2>&1; }
# Clicks the middle of a widget, as a person would.
click() {
  local x y w h
  read -r x y w h < <(as_user "$python" "$query" find "$@") || fail "no $2 \"$3\" to click"
  DISPLAY=$display xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}

# Moves each top-level window of the X class $1 that reaches past the
# screen's right or bottom edge back onto it, at that edge, on top.
onto_screen() {
  # shellcheck disable=SC2034  # SCREEN: set by xdotool, with the others
  local window geometry X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0
  for window in $(DISPLAY=$display xdotool search --onlyvisible --class "$1"); do
    geometry=$(DISPLAY=$display xdotool getwindowgeometry --shell "$window") || continue
    eval "$geometry"
    if [ $((X + WIDTH)) -gt "${screen%x*}" ] || [ $((Y + HEIGHT)) -gt "${screen#*x}" ]; then
      X=$((X + WIDTH > ${screen%x*} ? ${screen%x*} - WIDTH : X))
      Y=$((Y + HEIGHT > ${screen#*x} ? ${screen#*x} - HEIGHT : Y))
      DISPLAY=$display xdotool windowmove "$window" "$((X < 0 ? 0 : X))" "$((Y < 0 ? 0 : Y))" windowraise "$window"
    fi
  done
  # GTK learns of its window's new place from the server.
  sleep 0.3
}

# The number of mapped top-level windows of the X class $1.
windows() { { DISPLAY=$display xdotool search --onlyvisible --class "$1" 2>/dev/null || true; } | wc -l; }
more_windows() { [ "$(windows "$1")" -gt "$2" ]; }
# The last lines a program of the run wrote to its log, on one line.
log_of() {
  local text
  text=$(tail -n 3 "$work/$1.log" 2>/dev/null | tr -s '\n' ' ')
  echo "${text:-its log is empty}"
}

shoot() { DISPLAY=$display import -window root "$shots/$1"; }
colours() { convert "$1" -format %k info:; }
whites() {
  convert "$1" -fill black +opaque white -fill white -opaque white -format '%[fx:round(mean*w*h)]' info:
}

# dabs_shown SHOT [CROP]: takes screenshots until one shows the hack's
# picture: dabs of many colours on a white page; at most ~10 s.  Leaves
# "N colours, M white pixels" in $measured.
measured=""
dabs_shown() {
  local file=$shots/$1 c w _
  for _ in $(seq 1 15); do
    sleep 0.5
    shoot "$1"
    [ -z "${2:-}" ] || convert "$file" -crop "$2" +repage "$file"
    c=$(colours "$file")
    w=$(whites "$file")
    measured="$c colours, $w white pixels"
    [ "$c" -ge 500 ] && [ "$w" -ge 1000 ] && return 0
  done
  return 1
}

# The window the hack was given to paint (XSCREENSAVER_WINDOW) must be
# mapped and cover the whole screen.
paints_full_screen() {
  local pid=$1 window size
  window=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
  [ -n "$window" ] || fail "the hack was given no XSCREENSAVER_WINDOW"
  size=$(DISPLAY=$display xwininfo -id "$window" |
    awk '/Width:/ {w = $2} /Height:/ {h = $2} /Map State:/ {m = $3} END {print w "x" h, m}')
  [ "$size" = "$screen IsViewable" ] ||
    fail "the hack's window $window is $size, not the whole $screen screen"
}

# ------------------------------------------------------------ XScreenSaver

check_xscreensaver() {
  start_run xscreensaver 1024x768x24
  # The hack by name: XScreenSaver puts /usr/libexec/xscreensaver on PATH.
  cat >"$home/.xscreensaver" <<'CONFIG'
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	"Lumivane"  lumivane-hack -root \n
CONFIG
  chown "$user:" "$home/.xscreensaver"
  # Each program's log ends with how it ended, for the failure messages.
  # The settings app asks to launch the daemon unless it runs already.  The
  # daemon's start-up involves nothing of the package, and rarely (once in
  # some dozens of runs) it ended at once with status 1: a daemon that ended
  # by itself is started once more, its first log told on stderr.
  local attempt
  for attempt in 1 2; do
    as_user sh -c 'xscreensaver -no-splash -verbose; echo "(xscreensaver ended with status $?)"' \
      >"$work/xscreensaver.log" 2>&1 &
    wait_for 10 as_user xscreensaver-command -version >/dev/null 2>&1 && break
    grep -q '(xscreensaver ended with status' "$work/xscreensaver.log" && [ "$attempt" -eq 1 ] ||
      fail "the daemon did not start: $(tail -n 15 "$work/xscreensaver.log" | tr -s '\n' ' ')"
    cp "$work/xscreensaver.log" "$work/xscreensaver-first.log"
    echo "the daemon ended at once: $(tail -n 15 "$work/xscreensaver-first.log" | tr -s '\n' ' ')" >&2
  done
  as_user sh -c 'xscreensaver-settings; echo "(xscreensaver-settings ended with status $?)"' \
    >"$work/xscreensaver-settings.log" 2>&1 &

  # What the app shows is read back from its accessibility tree: the list's
  # rows, the labels' text, the slider's value and the switch's state are
  # all there as GTK draws them, without reading pixels.  Asked once its
  # window is up and its preview runs.
  wait_for 20 more_windows xscreensaver-settings 0 ||
    fail "the settings app shows no window: $(log_of xscreensaver-settings)"
  wait_for 10 running '^lumivane-hack -root --window-id ' ||
    fail "the settings app runs no preview of the hack: $(log_of xscreensaver-settings); its processes: $(find_procs . | cut -f2 | tr '\n' ';')"
  wait_for 10 shows xscreensaver-settings "table cell" Lumivane || fail "the settings app lists no Lumivane"
  local widgets want
  widgets=$(tree xscreensaver-settings) || fail "the settings app's widgets cannot be read"
  grep -qP '^table cell\tLumivane\t[^\t]*selected' <<<"$widgets" ||
    fail "Lumivane is listed but not selected, though ~/.xscreensaver selects it"
  # The description as XScreenSaver reads it from our settings file, with
  # its lines run together as GTK wraps them anew.
  want=$(xmllint --xpath 'normalize-space(/screensaver/_description)' "$description")
  [ -n "$want" ] || fail "the settings description has no _description"
  grep -qF "label$tab$want${tab}showing$tab" <<<"$widgets" || fail "the settings app does not show our description"
  local x y w h
  read -r x y w h < <(as_user "$python" "$query" find xscreensaver-settings "drawing area" "") ||
    fail "the settings app has no preview area"
  dabs_shown settings-preview.png "${w}x${h}+${x}+${y}" || fail "the preview shows no dabs ($measured)"
  shoot settings-list.png
  seen "lists Lumivane (selected) with our description, previews it ($measured)"

  # The Settings dialog, built from our settings description.
  local before
  before=$(windows xscreensaver-settings)
  click xscreensaver-settings "push button" "Settings..."
  wait_for 10 more_windows xscreensaver-settings "$before" ||
    fail "Settings... opens no dialog: $(log_of xscreensaver-settings)"
  wait_for 10 shows xscreensaver-settings "check box" "Show frame rate" ||
    fail "the Settings dialog shows no \"Show frame rate\" switch (the app's log: $(log_of xscreensaver-settings))"
  # The app puts the dialog to the right of its main window, which fills
  # the screen's width; with no window manager here, nothing else brings it
  # onto the screen.
  onto_screen xscreensaver-settings
  read -r x y w h < <(as_user "$python" "$query" find xscreensaver-settings slider "") ||
    fail "the Settings dialog shows no slider"
  if [ $((x + w)) -gt "${screen%x*}" ] || [ $((y + h)) -gt "${screen#*x}" ]; then
    fail "the Settings dialog is off the screen ($x,$y)"
  fi
  widgets=$(tree xscreensaver-settings) || fail "the Settings dialog's widgets cannot be read"
  grep -qP '^dialog\t[^\t]*Lumivane' <<<"$widgets" || fail "the Settings dialog is not Lumivane's"
  for want in Speed Slow Fast; do
    grep -qP "^label\t$want\t" <<<"$widgets" || fail "the Settings dialog shows no \"$want\""
  done
  # convert="invert": the slider shows high + low - delay, so our default
  # delay of 55000 sits at 145000 of 0..200000.
  grep -qP '^slider\t\t[^\t]*\t145000/0\.\.200000\t' <<<"$widgets" ||
    fail "the speed slider is not at its default: $(grep -P '^slider' <<<"$widgets" | cut -f4 | first)"
  grep -qP '^check box\tShow frame rate\t(?![^\t]*checked)' <<<"$widgets" ||
    fail "\"Show frame rate\" is on before anyone set it"
  shoot settings-dialog.png

  # Set both as a person would: tick the switch, drag the slider past its
  # fast end (it stops at the end, an exact value), then Save.  What the
  # app writes to ~/.xscreensaver is the host's own record of the options,
  # so that is what is asserted, rather than pixels of the dialog.  Fast
  # must mean the least delay: -delay 0.
  click xscreensaver-settings "check box" "Show frame rate"
  DISPLAY=$display xdotool mousemove $((x + w / 2)) $((y + h / 2)) mousedown 1 \
    mousemove $((x + w + 200)) $((y + h / 2)) mouseup 1
  wait_for 5 tree_has xscreensaver-settings '^check box\tShow frame rate\t[^\t]*checked' ||
    fail "ticking \"Show frame rate\" does not tick it"
  wait_for 5 tree_has xscreensaver-settings '^slider\t\t[^\t]*\t200000/' ||
    fail "the speed slider does not go to its fast end"
  click xscreensaver-settings "push button" "Save"
  local line='"Lumivane"[[:space:]]+lumivane-hack -root -delay 0 -fps[[:space:]]*\\n'
  wait_for 10 grep -qE "$line" "$home/.xscreensaver" ||
    fail "\$HOME/.xscreensaver does not get the options: $(grep -m 1 'lumivane-hack' "$home/.xscreensaver" | tr -s '[:space:]' ' ')"
  wait_for 10 running '^lumivane-hack -root -delay 0 -fps --window-id ' ||
    fail "the preview does not run the hack with the new options"
  seen "Settings show Speed (at 145000 of 0..200000) and \"Show frame rate\"; fast end and the switch save as \"lumivane-hack -root -delay 0 -fps\""

  # The daemon blanks the screen with the hack as set.
  as_user xscreensaver-command -activate >/dev/null
  wait_for 10 running '^lumivane-hack -root -delay 0 -fps$' ||
    fail "the daemon runs no \"lumivane-hack -root -delay 0 -fps\": $(find_procs lumivane-hack | cut -f2 | tr '\n' ';')"
  local pid
  pid=$(find_procs '^lumivane-hack -root -delay 0 -fps$' | cut -f1 | first)
  paints_full_screen "$pid"
  dabs_shown xscreensaver.png || fail "the blanked screen shows no dabs ($measured)"
  alive "$pid" || fail "the hack did not last while the screen was blanked"
  as_user xscreensaver-command -deactivate >/dev/null
  wait_for 10 stopped '^lumivane-hack -root -delay 0 -fps$' || fail "the hack still runs after deactivation"
  seen "the daemon blanks with it full screen ($measured) and ends it on deactivation"
}

# ------------------------------------------------------------- xsecurelock

# xsecurelock_run NAME SHOT [VAR=VALUE...]: locks with those settings; the
# hack must run full screen under the lock, last, and end with xsecurelock.
# Leaves the command line of the hack's parent in $parent.
parent=""
xsecurelock_run() {
  local name=$1 shot=$2 pid locker
  shift 2
  # Its defaults (auth_x11, PAM) serve: nobody types a password here.
  # Setting XSECURELOCK_AUTH=auth_x11 explicitly makes 1.5.1 complain that
  # it "must be executable", so it is left alone.  No compositor is needed
  # on Xvfb, nor any XSECURELOCK_NO_COMPOSITE.
  as_user env "$@" xsecurelock >"$work/$run.log" 2>&1 &
  wait_for 10 running "^$hack -root\$" ||
    fail "$name: xsecurelock runs no hack: $(log_of "$run"), its processes: $(find_procs . | cut -f2 | tr '\n' ';')"
  pid=$(find_procs "^$hack -root\$" | cut -f1 | first)
  parent=$(tr '\0' ' ' <"/proc/$(awk '{print $4}' "/proc/$pid/stat")/cmdline")
  paints_full_screen "$pid"
  dabs_shown "$shot" || fail "$name: the locked screen shows no dabs ($measured)"
  alive "$pid" || fail "$name: the hack did not last under the lock"
  locker=$(find_procs '^xsecurelock$' | cut -f1)
  [ -n "$locker" ] || fail "$name: xsecurelock ended by itself: $(log_of "$run")"
  kill -TERM "$locker"
  wait_for 10 stopped "^$hack -root\$" || fail "$name: the hack outlives xsecurelock"
  wait_for 5 stopped '^xsecurelock$' || fail "$name: xsecurelock does not end"
}

check_xsecurelock() {
  start_run xsecurelock-saver 1024x768x24
  xsecurelock_run "as XSECURELOCK_SAVER" xsecurelock.png XSECURELOCK_SAVER="$hack"
  seen "as XSECURELOCK_SAVER: full screen under ${parent%% *} ($measured), ends with xsecurelock"

  # saver_xscreensaver runs the program that ~/.xscreensaver selects, when
  # XSECURELOCK_XSCREENSAVER_PATH holds it (its default is
  # /usr/lib/xscreensaver).  Without a ~/.xscreensaver it would pick any of
  # the folder's hacks, so the file names ours, as XScreenSaver would write
  # it; the module reads it with xrdb and picks by "mode" and "selected".
  start_run xsecurelock-module 1024x768x24
  cat >"$home/.xscreensaver" <<'CONFIG'
mode:		one
selected:	0
programs:	"Lumivane"  lumivane-hack -root \n
CONFIG
  chown "$user:" "$home/.xscreensaver"
  xsecurelock_run "through saver_xscreensaver" xsecurelock-saver_xscreensaver.png \
    XSECURELOCK_SAVER=saver_xscreensaver XSECURELOCK_XSCREENSAVER_PATH=/usr/libexec/xscreensaver
  [[ $parent == *saver_xscreensaver* ]] ||
    fail "through saver_xscreensaver: the hack was started by $parent, not by saver_xscreensaver"
  seen "through saver_xscreensaver: full screen ($measured), ends with xsecurelock"
}

# -------------------------------------------------------- mate-screensaver

inactive() { as_user mate-screensaver-command --query | grep 'is inactive' >/dev/null; }

check_mate_screensaver() {
  # The theme list comes from the .desktop files that the menu
  # mate-screensavers.menu gathers; OnlyShowIn=MATE; counts in a MATE
  # session only.
  extra_env=(XDG_CURRENT_DESKTOP=MATE)
  start_run mate-screensaver 1024x768x24
  # The settings go through GSettings' dconf back end (dconf-service on the
  # session bus, the database in the fresh home): the one a MATE session
  # uses.  Read back from a new process, so a back end that keeps nothing
  # (GLib's memory one, where dconf is missing) fails here.
  as_user gsettings set org.mate.screensaver mode single
  as_user gsettings set org.mate.screensaver themes "['screensavers-lumivane']"
  as_user gsettings set org.mate.screensaver lock-enabled false
  as_user gsettings set org.mate.screensaver idle-activation-enabled false
  [ "$(as_user gsettings get org.mate.screensaver themes)" = "['screensavers-lumivane']" ] ||
    fail "GSettings keeps no themes here (back end: $(as_user gsettings get org.mate.screensaver themes))"

  # The preferences list the themes and select the one the settings name,
  # if the theme id "screensavers-lumivane" is our entry's.
  as_user mate-screensaver-preferences >"$work/mate-screensaver-preferences.log" 2>&1 &
  wait_for 20 shows mate-screensaver-preferences "table cell" Lumivane ||
    fail "the preferences list no Lumivane"
  tree_has mate-screensaver-preferences '^table cell\tLumivane\t[^\t]*selected' ||
    fail "the preferences list Lumivane but do not select it for themes ['screensavers-lumivane']"
  wait_for 10 running "^$hack -root\$" ||
    fail "the preferences run no preview of the hack: their processes: $(find_procs . | cut -f2 | tr '\n' ';')"
  local x y w h
  read -r x y w h < <(as_user "$python" "$query" find mate-screensaver-preferences "drawing area" "") ||
    fail "the preferences have no preview area"
  dabs_shown mate-preferences-preview.png "${w}x${h}+${x}+${y}" || fail "the preferences' preview shows no dabs ($measured)"
  shoot mate-preferences.png
  seen "the preferences list Lumivane, selected, and preview it ($measured)"
  click mate-screensaver-preferences "push button" Close
  wait_for 10 stopped '^mate-screensaver-preferences' || fail "the preferences do not close"
  wait_for 10 stopped "^$hack -root\$" || fail "the preview's hack outlives the preferences"

  as_user mate-screensaver --no-daemon >"$work/mate-screensaver.log" 2>&1 &
  wait_for 10 as_user mate-screensaver-command --query >/dev/null 2>&1 || fail "mate-screensaver did not start"
  as_user mate-screensaver-command --activate >/dev/null
  wait_for 10 running "^$hack -root\$" || fail "activating runs no hack: $(log_of mate-screensaver)"
  local pid
  pid=$(find_procs "^$hack -root\$" | cut -f1 | first)
  paints_full_screen "$pid"
  dabs_shown mate-screensaver.png || fail "the active screen saver shows no dabs ($measured)"
  alive "$pid" || fail "the hack did not last while the screen saver was active"
  as_user mate-screensaver-command --deactivate >/dev/null
  wait_for 10 stopped "^$hack -root\$" || fail "the hack still runs after --deactivate"
  wait_for 10 inactive || fail "the screen saver is still active after --deactivate"
  seen "activating runs it full screen ($measured), --deactivate ends it"
}

# ------------------------------------------------------------------- main

# The lines of a file as one, "; " between them.
joined() { awk 'NR > 1 {printf "; "} {printf "%s", $0} END {print ""}' "$1"; }

failed=0
for check in xscreensaver xsecurelock mate_screensaver; do
  # In the background, waited for, so that a signal to the test ends it at
  # once rather than after the check.
  set +e
  (
    # A command of the check that fails where no fail() gives the reason
    # names itself; not one in a command substitution, where failing may
    # be an answer.
    set -eE
    trap '[ "$BASH_SUBSHELL" -ne 1 ] || [ -s "$work/$check.why" ] ||
      echo "$BASH_COMMAND failed (${FUNCNAME[*]} at lines ${BASH_LINENO[*]})" >"$work/$check.why"' ERR
    trap end_run EXIT
    "check_$check"
  ) </dev/null &
  check_pid=$!
  wait "$check_pid"
  rc=$?
  check_pid=""
  set -e
  label=${check//_/-}
  [ "$check" = xscreensaver ] && label=XScreenSaver
  if [ "$rc" -eq 0 ]; then
    echo "PASS $label: $(joined "$work/$check.seen")"
  else
    failed=1
    why=$(cat "$work/$check.why" 2>/dev/null || echo "stopped with status $rc")
    echo "FAIL $label: $why"
    [ ! -s "$work/$check.seen" ] || echo "     (before that: $(joined "$work/$check.seen"))"
  fi
done
echo "screenshots in $shots"
exit "$failed"
