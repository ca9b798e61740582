#!/usr/bin/env bash
# Runs the tests of one build tree; an optional label narrows them.
set -euo pipefail
tree=${1:-build}
label=${2:-}
export QT_QPA_PLATFORM=offscreen
# Leaks fail a test; cmake/lsan.supp lists the libraries (not ours) whose caches live as
# long as the process. The leak checker does not follow the dynamic thread storage of loaded
# libraries: its tracer crashed on a stale entry a library unloaded at exit had left.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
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
# A failed test is run once more only when it carries the label "timing": the few tests known
# to be timing-sensitive on a heavily loaded machine (vel_add_tests TIMING), or when the leak
# checker crashed after it passed (below). Any other failure fails the run at once. The first failure stays in the log, and every repeated test is named.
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
# The names of the tests of the last run that failed, one a line.
failed_tests() {
  [ -s "$failed_log" ] && cut -d: -f2- "$failed_log"
  return 0
}
failed_log="$tree/Testing/Temporary/LastTestsFailed.log"
rm -f "$failed_log"
if run_ctest "${args[@]}"; then
  exit 0
fi
failed=$(failed_tests)
if [ -z "$failed" ]; then
  echo "run-tests: ctest failed without naming a failed test" >&2
  exit 1
fi
# A test whose own run passed but whose process the leak checker could not examine (its
# tracer crashed: "LeakSanitizer has encountered a fatal error") failed in the tool, not in
# our code; it is run once more like a timing-sensitive one and named as such. A leak the
# checker reports is a failure like any other.
checker_crashed=$(awk -v names="$failed" '
  BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
  / Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); passed[name] = 0; crashed[name] = 0 }
  /^\[  PASSED  \] / { passed[name] = 1 }
  /LeakSanitizer has encountered a fatal error/ { crashed[name] = 1 }
  END { for (t in wanted) if (passed[t] && crashed[t]) print t }
' "$tree/Testing/Temporary/LastTest.log" 2>/dev/null || true)
# (ctest -N rewrites LastTest.log, so it is read first.)
timing=$(ctest --test-dir "$tree" -N -L timing | sed -n 's/^ *Test *#[0-9]*: //p')
repeatable=$(printf '%s\n%s\n' "$timing" "$checker_crashed")
repeat=$(grep -Fxf <(printf '%s\n' "$repeatable") <<<"$failed" || true)
other=$(grep -Fvxf <(printf '%s\n' "$repeatable") <<<"$failed" || true)
if [ -n "$other" ]; then
  echo "run-tests: failed (not repeated: not labelled timing-sensitive):"
  sed 's/^/  /' <<<"$other"
  [ -n "$repeat" ] && { echo "run-tests: failed too (timing-sensitive, not repeated as the run fails anyway):"; sed 's/^/  /' <<<"$repeat"; }
  exit 1
fi
echo "run-tests: timing-sensitive tests failed on the first try, run once more:"
while IFS= read -r t; do
  if grep -Fxq -- "$t" <<<"$checker_crashed"; then
    echo "  REPEATED $t (the leak checker crashed after the test passed)"
  else
    echo "  REPEATED $t"
  fi
done <<<"$repeat"
# Exact names: every regular-expression character of a name is escaped.
regex="^($(sed 's/[][\\.*+?^$(){}|]/\\&/g' <<<"$repeat" | paste -sd '|'))\$"
rm -f "$failed_log"
if run_ctest "${args[@]}" -R "$regex"; then
  echo "run-tests: every repeated test passed on its second try; repeated: $(wc -l <<<"$repeat")"
  exit 0
fi
echo "run-tests: failed twice:"
failed_tests | sed 's/^/  /'
exit 1
