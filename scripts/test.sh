#!/usr/bin/env bash
# Installs, builds and runs every test: the host's headless suites, the interface's suites and
# the end-to-end tests against the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

# Installing and building are no tests: their output is kept in a log and shown only when they fail.
quietly() {
  local name=$1 log
  shift
  log="$(mktemp)"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$name failed" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "$name: done"
}

quietly "install" scripts/install.sh --test
source scripts/node-env.sh
quietly "build" scripts/build.sh --werror -DNIMBREL_TESTS=ON

# The host's code against its clang-tidy checks.
bash scripts/tidy.sh

echo "== host (GoogleTest)"
# The results only, not the line ctest writes as each test starts.
ctest --test-dir build --output-on-failure --timeout 120 -j"$(nproc)" | grep -v -E '^ +Start +[0-9]+:|^Internal ctest changing'

# The host's request handling under the sanitizers, then fuzzed for a short budget.
bash scripts/fuzz.sh 30 --host-only

echo "== interface (Vitest)"
(cd ui && npm test --silent)

echo "== interface fuzzing (short budget)"
(cd ui && npm run fuzz --silent)

echo "== end to end (real program, WebKitWebDriver, Xvfb)"
(cd ui && NIMBREL_BINARY="$PWD/../build/src/nimbrel-automation" npx vitest run --config vitest.e2e.config.ts)
