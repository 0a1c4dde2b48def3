#!/usr/bin/env bash
# The whole test suite, twice: in the Release build (with the benchmarks, so that
# they keep compiling) and with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (a leak fails its test); then the Windows build under Wine. A
# compiler warning fails the build. Every suite runs even when one before it
# failed; the run ends with one summary of them all and fails when any did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Everything the run installs comes first, with the user's own home: the
# Windows packages' own set-up writes into root's home (systemd makes /root/.ssh).
"$root/tools/install-deps.sh" win32
jobs=$(nproc)

# Every process of the run has a home of its own, empty at the start, and no
# other place for settings: nothing of the run can reach the user's settings
# or Wine prefix, and what other programs write into the user's home
# meanwhile does not concern it. Whatever the run leaves in its home fails the
# run, as the home check of the summary (tools/check-run-home.sh). The tests
# themselves run in sandboxes with homes of their own (tools/test-sandbox.sh).
run_home=$(mktemp -d "${TMPDIR:-/tmp}/fio-run-home.XXXXXX")
home_check=$(mktemp "${TMPDIR:-/tmp}/fio-home-check.XXXXXX")
trap 'rm -rf "$run_home" "$home_check"' EXIT
export HOME=$run_home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME FIO_WINDIR WINEPREFIX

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
"$root/tools/check-run-home.sh" "$run_home" >"$home_check" || status=1
python3 "$root/tools/test-summary.py" --check "home check=$home_check" \
  "Linux=$root/build/test-results.xml" \
  "Linux, sanitizers=$root/build-asan/test-results.xml" \
  "Windows programs, Wine=$win32/test-results.xml" \
  "Windows dialogs, Wine=$win32/dialog-test-results.xml" || status=1
exit "$status"
