#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the Wine prefix of the
# build tree it lies in (made by scripts/wine-prefix.sh), quietly.
set -euo pipefail
program=$1
shift
dir=$(cd "$(dirname "$program")" && pwd)
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
export WINEPREFIX=${WINEPREFIX:-$dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$program" "$@"
