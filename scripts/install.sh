#!/usr/bin/env bash
# Installs what Nimbrel needs to build (and, with --test, to run its tests) on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-env.sh

lists=(scripts/packages-build.txt)
[[ "${1:-}" == "--test" ]] && lists+=(scripts/packages-test.txt)
mapfile -t packages < <(cat "${lists[@]}" | grep -v '^\s*$')

# The pinned Node.js is installed by the system's npm: Debian's, unless an npm that came with its
# own Node.js is there already (Debian's package would conflict with it).
if $nimbrel_uses_pinned_node && ! PATH="$nimbrel_system_path" command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo_cmd=(); [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# What tools/node/ holds is reinstalled only when it differs from the lock file.
pinned_matches_lock() {
  [[ -x "$nimbrel_pinned_node_bin/node" ]] && "$nimbrel_pinned_node_bin/node" -e '
    const folder = process.argv[1];
    const locked = require(`${folder}/package-lock.json`).packages;
    for (const [path, { version }] of Object.entries(locked)) {
      if (!/^node_modules\/(@[^/]+\/)?[^/]+$/.test(path)) continue;
      if (require(`${folder}/${path}/package.json`).version !== version) process.exit(1);
    }' "$PWD/tools/node" >/dev/null 2>&1
}
if $nimbrel_uses_pinned_node; then
  pinned_matches_lock || (cd tools/node && PATH="$nimbrel_system_path" npm ci --no-audit --no-fund)
  if ! nimbrel_node_is_recent; then
    echo "the Node.js pinned in tools/node/ did not install: found $(node --version 2>/dev/null || echo none)" >&2
    exit 1
  fi
fi
(cd ui && npm ci --no-audit --no-fund)
