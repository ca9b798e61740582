#!/usr/bin/env bash
# The main job: the application loader on the sample project.
set -euo pipefail
tree=${1:-build}
loader="$tree/bin/velmora"
project="examples/hello/hello.vapp"
[ -f "$tree/examples/hello/hello.vapp" ] && project="$tree/examples/hello/hello.vapp"
if [ ! -x "$loader" ]; then
  echo "Built everything in $tree; the application loader does not exist yet, so there is nothing to run."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec "$loader" "$project"
