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
built=()
for file in "${production[@]}"; do
  grep -q "\"file\": \"[^\"]*/$file\"" "$build/compile_commands.json" && built+=("$file")
done
if ! printf '%s\n' "${built[@]}" |
  xargs -P "$(nproc)" -n 2 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null; then
  status=1
fi

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
