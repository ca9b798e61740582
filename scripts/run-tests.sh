#!/usr/bin/env bash
# Runs the tests of one build tree; an optional label narrows them.
set -euo pipefail
tree=${1:-build}
label=${2:-}
export QT_QPA_PLATFORM=offscreen
# Leaks fail a test; cmake/lsan.supp lists the libraries (not ours) whose caches live as
# long as the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/cmake/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The main job as a newcomer runs it, without a desktop: it must end by itself and show
# what the sample wrote (the main tree only; the sanitizer trees build no sample run).
if [ -z "$label" ]; then
  echo "run-tests: make run, headless"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 90 bash "$(dirname "$0")/run-main.sh" "$tree" 2>&1) || {
    echo "$out" >&2
    echo "run-tests: the headless run of the sample failed or hung" >&2
    exit 1
  }
  grep -q '^1: Velmora$' <<<"$out" || {
    echo "$out" >&2
    echo "run-tests: the headless run of the sample did not print its greeting" >&2
    exit 1
  }
  echo "run-tests: make run ended and printed the sample's greeting"
fi
# A test that fails is run once more and fails the run only if it fails again: a few of the
# debugger tests (a real loader under a debugger, the shared-memory link) can still time out on
# a heavily loaded machine. Its first failure stays in the log, and the tests run again are
# named at the end, so that a repeat is never silent.
args=(--test-dir "$tree" --output-on-failure -j "$(nproc)" --timeout 600)
[ -n "$label" ] && args+=(-L "$label")
# Tests that need a display run under a virtual X server.
run_ctest() {
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
  else
    ctest "$@"
  fi
}
failed_log="$tree/Testing/Temporary/LastTestsFailed.log"
rm -f "$failed_log"
if run_ctest "${args[@]}"; then
  exit 0
fi
[ -s "$failed_log" ] || exit 1
first=$(cut -d: -f2- "$failed_log")
echo "run-tests: failed on the first try, run once more:"
sed 's/^/  /' <<<"$first"
if run_ctest "${args[@]}" --rerun-failed; then
  echo "run-tests: every repeated test passed on its second try"
  exit 0
fi
echo "run-tests: failed twice:"
cut -d: -f2- "$failed_log" | sed 's/^/  /'
exit 1
