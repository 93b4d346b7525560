#!/usr/bin/env bash
# Builds the host and the embedded interface into build/. With --werror first, every compiler
# warning fails the build (the test command builds so); further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
if [[ "${1:-}" == "--werror" ]]; then
  werror=ON
  shift
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBREL_WERROR="$werror" "$@"
cmake --build build
