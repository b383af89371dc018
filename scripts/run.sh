#!/usr/bin/env bash
# `make run`: starts the saver on the current display.
set -euo pipefail
build_dir=${1:-build}
echo "The paint engine is built (its tests: make test; its speed: make bench)."
echo "No saver program exists yet, so there is nothing to start on a display."
