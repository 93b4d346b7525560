#!/usr/bin/env bash
# Builds the host and the embedded interface into build/. With --werror first, every compiler
# warning fails the build (the test command builds so); further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env.sh
werror=OFF
if [[ "${1:-}" == "--werror" ]]; then
  werror=ON
  shift
fi
# CMake keeps the Node.js chosen here, so a build started later from CMake or Ninja alone uses it.
node_dir=""
command -v node >/dev/null && node_dir="$(dirname "$(command -v node)")"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_WERROR="$werror" \
  -DNIMBREL_NODE_DIR="$node_dir" "$@"
cmake --build build
