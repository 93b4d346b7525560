#!/usr/bin/env bash
# Runs the end-to-end tests against the automation build of the program, each session on its own
# Xvfb display. Extra arguments go to Vitest (a file name, -t <test name>).
set -euo pipefail
cd "$(dirname "$0")/.."
export NIMBREL_BINARY="${NIMBREL_BINARY:-$(cd .. && pwd)/build/src/nimbrel-automation}"
if [[ ! -x "$NIMBREL_BINARY" ]]; then
  echo "no automation build at $NIMBREL_BINARY: build it with scripts/build.sh (NIMBREL_TESTS on)" >&2
  exit 1
fi
exec npx vitest run --config vitest.e2e.config.ts "$@"
