#!/usr/bin/env bash
# Builds the automation build of the program and runs the benchmarks in it under Xvfb, printing
# figures: `bridge` (the round trip of small commands, a 10 MB write_file and read_file), `editor`
# (keystroke-to-paint latency in the WriteArea against a plain textarea, and rendering a
# 5,000-word entry), or both when no name is given.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${NIMBREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DNIMBREL_TESTS=ON >/dev/null
cmake --build "$build_dir" --target nimbrel-automation
cd ui
export NIMBREL_BINARY="$(cd .. && pwd)/$build_dir/src/nimbrel-automation"
case "${1:-all}" in
  bridge) npx vite-node ../bench/bridge.bench.ts ;;
  editor) npx vite-node ../bench/writeArea.bench.ts ;;
  all) npx vite-node ../bench/bridge.bench.ts && npx vite-node ../bench/writeArea.bench.ts ;;
  *) echo "usage: bench/run.sh [bridge|editor]" >&2; exit 2 ;;
esac
