#!/usr/bin/env bash
# Installs, builds and starts Nimbrel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh
scripts/build.sh -DNIMBREL_TESTS=OFF
exec build/src/nimbrel
