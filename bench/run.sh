#!/usr/bin/env bash
# Builds the automation build of the program and measures the bridge in it under Xvfb: the round
# trip of small commands and a 10 MB write_file and read_file. Prints figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${NIMBREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DNIMBREL_TESTS=ON >/dev/null
cmake --build "$build_dir" --target nimbrel-automation
cd ui
NIMBREL_BINARY="$(cd .. && pwd)/$build_dir/src/nimbrel-automation" exec npx vite-node ../bench/bridge.bench.ts
