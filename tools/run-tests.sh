#!/usr/bin/env bash
# The whole test suite, twice: in the normal build, then with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (a leak fails its test); then the
# Windows build under Wine. A compiler warning fails the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" test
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

run_suite() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -DFIO_BUILD_TESTS=ON -DFIO_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

# The benchmarks are built (not run) so that they keep compiling.
run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIO_BUILD_BENCH=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DFIO_SANITIZE=ON
# The 32-bit Windows build under Wine.
bash "$root/tools/run-win32-tests.sh" "$root/build-win32"
check_home_unchanged
