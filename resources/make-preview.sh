#!/usr/bin/env bash
# Renders the preview pane's picture: a 152 x 112 still of the saver.
# Usage: make-preview.sh LUMIVANE-RENDER OUTPUT.jpg
set -euo pipefail
render=$1
output=$2
"$render" --size 152x112 --seed 7 --batches 2 --quality 94 "$output"
echo "$(stat -c %s "$output") bytes: $output"
