#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build tree once: its own, so that no
# test touches the user's, and finished before any test starts, since two
# programs that find no prefix race to make it.
set -euo pipefail
build=$1
prefix=$(cd "$build" && pwd)/wineprefix
[ -f "$prefix/system.reg" ] && exit 0
export WINEPREFIX=$prefix WINEDEBUG=-all
# No display is needed to make it; keep Wine from asking for one.
env -u DISPLAY wineboot -i >/dev/null 2>&1
wineserver -w
