#!/usr/bin/env bash
# The whole test suite, twice: in the Release build (with the benchmarks, so that
# they keep compiling) and with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (a leak fails its test); then the Windows build under Wine. A
# compiler warning fails the build. Every suite runs even when one before it
# failed; the run ends with one summary of them all and fails when any did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Everything the run installs comes before the home's marker: the Windows
# packages' own set-up writes into root's home (systemd makes /root/.ssh).
"$root/tools/install-deps.sh" win32
jobs=$(nproc)

# Nothing under the user's home may change during the run: the tests keep
# their settings in sandboxes of their own (tools/test-sandbox.sh). A file
# written, made or removed under $HOME (outside this checkout, whose build
# trees and package the run makes) fails the run.
home_marker=$(mktemp "${TMPDIR:-/tmp}/fio-home-marker.XXXXXX")
trap 'rm -f "$home_marker"' EXIT
check_home_unchanged() {
  local changed
  changed=$(find "$HOME" -xdev -path "$root" -prune -o -newer "$home_marker" -print 2>/dev/null ||
    true)
  if [ -n "$changed" ]; then
    echo "run-tests: the run changed the user's home ($HOME):" >&2
    echo "$changed" >&2
    return 1
  fi
}

# Each suite leaves its results in BUILD_DIR/test-results.xml for the summary;
# one whose build fails leaves none. Chained, since set -e does not hold inside
# a function whose caller tests its status.
run_suite() {
  local dir=$1
  shift
  rm -f "$dir/test-results.xml"
  cmake -S "$root" -B "$dir" -DFIO_BUILD_TESTS=ON -DFIO_WARNINGS_AS_ERRORS=ON "$@" >/dev/null &&
    cmake --build "$dir" -j"$jobs" &&
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 --output-junit test-results.xml)
}

status=0
run_suite "$root/build" -DCMAKE_BUILD_TYPE=Release -DFIO_BUILD_BENCH=ON || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DFIO_SANITIZE=ON || status=1
# The 32-bit Windows build under Wine: its test programs, then its dialogs.
win32=$root/build-win32
rm -f "$win32/test-results.xml" "$win32/dialog-test-results.xml"
bash "$root/tools/run-win32-tests.sh" "$win32" || status=1
check_home_unchanged || status=1
python3 "$root/tools/test-summary.py" \
  "Linux=$root/build/test-results.xml" \
  "Linux, sanitizers=$root/build-asan/test-results.xml" \
  "Windows programs, Wine=$win32/test-results.xml" \
  "Windows dialogs, Wine=$win32/dialog-test-results.xml" || status=1
exit "$status"
