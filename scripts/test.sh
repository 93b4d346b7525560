#!/usr/bin/env bash
# Installs, builds and runs every test: the host's headless suites, the interface's suites and
# the end-to-end tests against the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh --test
source scripts/node-env.sh
scripts/build.sh --werror -DNIMBREL_TESTS=ON

# The host's code against its clang-tidy checks.
bash scripts/tidy.sh

echo "== host (GoogleTest)"
ctest --test-dir build --output-on-failure --timeout 120 -j"$(nproc)"

# The host's request handling under the sanitizers, then fuzzed for a short budget.
bash scripts/fuzz.sh 30 --host-only

echo "== interface (Vitest)"
(cd ui && npm test)

echo "== interface fuzzing (short budget)"
(cd ui && npm run fuzz --silent)

echo "== end to end (real program, WebKitWebDriver, Xvfb)"
(cd ui && NIMBREL_BINARY="$PWD/../build/src/nimbrel-automation" npx vitest run --config vitest.e2e.config.ts)
