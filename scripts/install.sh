#!/usr/bin/env bash
# Installs what Nimbrel needs to build (and, with --test, to run its tests) on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(scripts/packages-build.txt)
[[ "${1:-}" == "--test" ]] && lists+=(scripts/packages-test.txt)
mapfile -t packages < <(cat "${lists[@]}" | grep -v '^\s*$')

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo_cmd=(); [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' 2>/dev/null; then
  echo "Nimbrel's interface build needs Node.js 20.19 or newer (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi
(cd ui && npm ci --no-audit --no-fund)
