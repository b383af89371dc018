#!/usr/bin/env bash
# The import check on listings of objdump's own layout, read through a
# stand-in objdump: a program that imports what the list has passes, one
# import more fails and names it, one fewer passes with a note, and a
# listing with no import table fails.
set -euo pipefail
checker=$(cd "$(dirname "$0")" && pwd)/check-windows-imports.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in prints the listing named by the "program" it is asked about.
printf '#!/bin/sh\ncat "$2"\n' >"$work/objdump"
chmod +x "$work/objdump"

printf '%s\n' '# reviewed' 'gdi32.dll!BitBlt' 'kernel32.dll!Sleep' 'winmm.dll!#7' >"$work/list"

header='
There is an import table in .idata at 0x4ba000

The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
                 Table   Stamp     Chain    Name      Thunk
 000ba000	000ba0b4 00000000 00000000 000bb370 000ba3f0
'
gdi=$'\tDLL Name: GDI32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\tba75e\t   20  BitBlt\n'
gdi_more=$'\tDLL Name: GDI32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\tba75e\t   20  BitBlt\n\tba894\t  811  SetDCBrushColor\n'
kernel=$'\tDLL Name: KERNEL32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\tbacae\t 1386  Sleep\n'
winmm=$'\tDLL Name: WINMM.DLL\n\tvma:  Hint/Ord Member-Name Bound-To\n\t80000007\t    7  <none>\n'
relocations=$'PE File Base Relocations (interpreted .reloc section contents)\n\n\treloc    0 offset   18 [1018] HIGHLOW\n'

printf '%s\n' "$header" "$gdi" "$kernel" "$winmm" "$relocations" >"$work/same"
printf '%s\n' "$header" "$gdi_more" "$kernel" "$winmm" "$relocations" >"$work/more"
printf '%s\n' "$header" "$gdi" "$winmm" "$relocations" >"$work/fewer"
printf '%s\n' "$relocations" >"$work/none"

failures=0
# listing, the status expected, a line the output must have (none: the
# output is empty)
check() {
  local status=0 output
  output=$(OBJDUMP=$work/objdump "$checker" "$work/$1" "$work/list" 2>&1) || status=$?
  if [ "$status" -ne "$2" ] || { [ -z "$3" ] && [ -n "$output" ]; } ||
    ! grep -qxF -- "$3" <<<"$output"; then
    echo "FAILED: $1: status $status (expected $2), output:"
    echo "$output"
    echo "(expected ${3:+a line \"$3\"}${3:-no output})"
    failures=$((failures + 1))
  fi
}
check same 0 ''
check more 1 '  gdi32.dll!SetDCBrushColor'
check fewer 0 '  kernel32.dll!Sleep'
check none 1 "check-windows-imports: no import table found in $work/none"

[ "$failures" -eq 0 ] && echo "check-windows-imports: all cases passed"
[ "$failures" -eq 0 ]
