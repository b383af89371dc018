#!/usr/bin/env bash
# The house style checks itself: formatting (clang-format), the direction of
# includes (check-includes.sh) and clang-tidy with the tree's .clang-tidy on
# the production sources.  Takes the build folder whose compile commands
# clang-tidy reads.  Prints every finding and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "lint: formatting"
clang-format --dry-run --Werror "${sources[@]}" || status=1

echo "lint: include directions"
scripts/check-includes.sh || status=1

echo "lint: clang-tidy"
# Tests, test helpers and benchmarks are checked by their compiler warnings.
mapfile -t production < <(git ls-files '*.cpp' | grep -v -e '_test\.cpp$' -e '/testing/' -e '^bench/')
# A file found clean is not checked again until it, a header of the tree,
# the checks or the compile commands change: its stamp in the build tree is
# named by the hash of all of those.
cache=$build/lint-cache
mkdir -p "$cache"
common=$(cat .clang-tidy "$build/compile_commands.json" $(git ls-files '*.h') | sha256sum | cut -c1-16)
pending=()
for file in "${production[@]}"; do
  grep -q "\"file\": \"[^\"]*/$file\"" "$build/compile_commands.json" || continue
  stamp=$cache/$(cat "$file" | sha256sum | cut -c1-16)-$common
  [ -f "$stamp" ] || pending+=("$file:$stamp")
done
tidy_one() {
  clang-tidy -p "$1" --quiet --warnings-as-errors='*' "${2%%:*}" 2>/dev/null && touch "${2#*:}"
}
export -f tidy_one
if [ "${#pending[@]}" -gt 0 ] &&
  ! printf '%s\n' "${pending[@]}" | xargs -P "$(nproc)" -I{} bash -c 'tidy_one "$0" "$1"' "$build" {}; then
  status=1
fi

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
