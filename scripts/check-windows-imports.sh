#!/usr/bin/env bash
# Holds what a Windows program imports to a reviewed list, so that a new
# import (which may raise the oldest Windows the program loads on) is a
# change of the list, not an accident of a build.
#   check-windows-imports.sh PROGRAM LIST
# The list has one import a line as dll!function, the DLL's name in lower
# case (an import by ordinal is dll!#ordinal), sorted; lines starting with
# # are comments.  Reads the program's import table with `objdump -p`
# (OBJDUMP, i686-w64-mingw32-objdump unless set).  Fails, naming them, when
# the program imports anything the list lacks; imports the list has and the
# program no longer needs are noted.
set -euo pipefail
[ "$#" -eq 2 ] || { echo "usage: $0 PROGRAM LIST" >&2; exit 2; }
program=$1
list=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

listing=$("$objdump" -p "$program") || { echo "check-windows-imports: $objdump cannot read $program" >&2; exit 1; }
# Below "DLL Name: X" each import is a line "<tab>vma<tab>hint name", or
# "<tab>vma<tab>ordinal <none>" for one by ordinal.
imports=$(awk '
  /^\tDLL Name: / { dll = tolower($3); next }
  /^$/ { dll = "" }
  dll != "" && /^\t[0-9a-fA-F]+\t/ {
    print dll "!" ($3 == "<none>" ? "#" $2 : $3)
  }' <<<"$listing" | LC_ALL=C sort -u)
if [ -z "$imports" ]; then
  echo "check-windows-imports: no import table found in $program" >&2
  exit 1
fi
allowed=$({ grep -v -e '^#' -e '^[[:space:]]*$' "$list" || true; } | LC_ALL=C sort -u)

added=$(LC_ALL=C comm -23 <(echo "$imports") <(echo "$allowed"))
removed=$(LC_ALL=C comm -13 <(echo "$imports") <(echo "$allowed"))
if [ -n "$removed" ]; then
  echo "check-windows-imports: note: $program no longer imports these; drop them from $list:"
  sed 's/^/  /' <<<"$removed"
fi
if [ -n "$added" ]; then
  {
    echo "check-windows-imports: $program imports what $list does not allow:"
    sed 's/^/  /' <<<"$added"
    echo "Each may raise the oldest Windows the program loads on: find where it comes from"
    echo "(objdump -p, the link map), and once reviewed, add it to the list."
  } >&2
  exit 1
fi
