# Sourced by the scripts: puts first on the PATH the Node.js that the interface is built and
# tested with. A system Node.js of 20.19 or newer serves as it is; where the system's is older or
# missing, the one pinned in tools/node/ does (scripts/install.sh installs it there), with its
# own npm and npx beside it. Sourcing it again, or in a script started by one that did, decides
# the same way: the decision looks at the PATH without the pinned folder.

nimbrel_node_is_recent() {
  node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
           process.exit(major > 20 || (major === 20 && minor >= 19) ? 0 : 1)' >/dev/null 2>&1
}

nimbrel_pinned_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/node/node_modules/.bin"

nimbrel_system_path=":$PATH:"
while [[ "$nimbrel_system_path" == *":$nimbrel_pinned_node_bin:"* ]]; do
  nimbrel_system_path="${nimbrel_system_path//:$nimbrel_pinned_node_bin:/:}"
done
nimbrel_system_path="${nimbrel_system_path#:}"
nimbrel_system_path="${nimbrel_system_path%:}"

if PATH="$nimbrel_system_path" nimbrel_node_is_recent; then
  nimbrel_uses_pinned_node=false
  export PATH="$nimbrel_system_path"
else
  nimbrel_uses_pinned_node=true
  export PATH="$nimbrel_pinned_node_bin:$nimbrel_system_path"
fi
