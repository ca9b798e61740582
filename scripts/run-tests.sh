#!/usr/bin/env bash
# Runs the tests of one build tree; an optional label narrows them.
set -euo pipefail
tree=${1:-build}
label=${2:-}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
args=(--test-dir "$tree" --output-on-failure -j "$(nproc)" --timeout 600)
[ -n "$label" ] && args+=(-L "$label")
# Tests that need a display run under a virtual X server.
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest "${args[@]}"
fi
exec ctest "${args[@]}"
