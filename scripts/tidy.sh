#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the host's own code (shell/, src/, config/),
# with the compile commands of build/ (made by scripts/build.sh). Any finding fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
log=build/tidy.log
if ! run-clang-tidy-14 -p build -quiet -j"$(nproc)" "$PWD/(shell|src|config)/" >"$log" 2>&1; then
  grep -E "(error|warning): " -A3 "$log" | sed 's/\x1b\[[0-9;]*m//g' >&2
  echo "clang-tidy has findings; its output: $log" >&2
  exit 1
fi
echo "clang-tidy: no findings in shell/, src/ and config/"
