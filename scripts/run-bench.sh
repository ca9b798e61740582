#!/usr/bin/env bash
# Runs every benchmark program of a build tree.
set -euo pipefail
tree=${1:-build}
export QT_QPA_PLATFORM=offscreen
for b in "$tree"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
