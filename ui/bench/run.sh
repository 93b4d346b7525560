#!/usr/bin/env bash
# Builds the automation build of the program and measures the editor in it under Xvfb:
# keystroke-to-paint latency in the WriteArea against a plain textarea, with a short body and at
# the end of a 5,000-word entry, and the cost of rendering that entry. Prints figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${NIMBREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DNIMBREL_TESTS=ON >/dev/null
cmake --build "$build_dir" --target nimbrel-automation
cd ui
NIMBREL_BINARY="$(cd .. && pwd)/$build_dir/src/nimbrel-automation" exec npx vite-node bench/writeArea.bench.ts
