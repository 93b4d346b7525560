#!/usr/bin/env bash
# Builds the automation build of the program and runs the benchmarks in it under Xvfb, printing
# figures: `bridge` (the round trip of small commands, an autosave, a 10 MB write_file and read_file), `editor`
# (keystroke-to-paint latency in the WriteArea against a plain textarea, and rendering a
# 5,000-word entry), `startup` (exec to the setup screen's first painted frame) and `memory` (PSS of
# the process tree 5 s after start), both against a bare GTK + WebKitGTK window, `rebuild` (the
# index rebuilt from 10,000 entry files), `timeline` (the Timeline's first paint and a scroll to the end over 10,000
# entries against plain text rows), `scale` (the text functions at 10,000 to 640,000 characters of
# extreme shapes, with the ratio of each 4x step), `large-journals` (the first view of journals
# holding a 10 MB entry or 40,000 typed characters with their replay, against a journal of one short
# entry), `at-scale` (a seeded journal of 3,000 entries over eight years: each row its figure over
# its floor from the same run), or bridge and editor when no name is given.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env.sh
build_dir="${NIMBREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DNIMBREL_TESTS=ON >/dev/null
# The bare GTK + WebKitGTK window is the floor of the startup, memory and bridge figures; the
# product build is what the memory figure measures.
cmake --build "$build_dir" --target nimbrel-automation nimbrel nimbrel-bare-host
# Relative to the checkout, or absolute.
build_path="$(realpath -m "$build_dir")"
cd ui
export NIMBREL_BINARY="$build_path/src/nimbrel-automation"
export NIMBREL_PRODUCT_BINARY="$build_path/src/nimbrel"
export NIMBREL_BARE_HOST="$build_path/bench/nimbrel-bare-host"
case "${1:-all}" in
  bridge) npx vite-node ../bench/bridge.bench.ts ;;
  editor) npx vite-node ../bench/writeArea.bench.ts ;;
  startup) npx vite-node ../bench/host.bench.ts startup ;;
  memory)
    # The second floor: one React component, built with the interface's Vite settings.
    npx vite build --mode bench-floor --logLevel warn --outDir "$build_path/bench/react-floor"
    NIMBREL_BARE_REACT_SITE="$build_path/bench/react-floor" npx vite-node ../bench/host.bench.ts memory ;;
  rebuild) npx vite-node ../bench/rebuild.bench.ts ;;
  canvas) npx vite-node ../bench/canvas.bench.ts ;;
  replay-parts) npx vite-node ../bench/replayParts.bench.ts ;;
  reflect) npx vite-node ../bench/reflect.bench.ts ;;
  timeline) npx vite-node ../bench/timeline.bench.ts ;;
  import) npx vite-node ../bench/import.bench.ts ;;
  # A collection between sizes keeps one size's garbage out of the next one's figures.
  scale) NODE_OPTIONS="${NODE_OPTIONS:-} --expose-gc" npx vite-node ../bench/scale.bench.ts "${@:2}" ;;
  large-journals) npx vite-node ../bench/largeJournals.bench.ts ;;
  # A journal of years of use: every bench/atScale/*.bench.ts in turn, each printing its rows.
  at-scale)
    # One that fails is said so, and the others still run.
    failed=0
    for bench in ../bench/atScale/*.bench.ts; do
      [[ -e "$bench" ]] || continue
      NODE_OPTIONS="${NODE_OPTIONS:-} --expose-gc" npx vite-node "$bench" || { echo "$(basename "$bench") failed" >&2; failed=1; }
    done
    exit "$failed" ;;
  all) npx vite-node ../bench/bridge.bench.ts && npx vite-node ../bench/writeArea.bench.ts ;;
  *) echo "usage: bench/run.sh [bridge|editor|startup|memory|rebuild|canvas|replay-parts|reflect|timeline|import|scale|large-journals|at-scale]" >&2; exit 2 ;;
esac
