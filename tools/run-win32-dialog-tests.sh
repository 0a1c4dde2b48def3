#!/usr/bin/env bash
# The two dialogs of the Windows build, shown by Wine's dialog manager on a
# virtual display and driven by the test program's second thread; the
# screenshots it asks for go to BUILD_DIR/screenshots/, the results to
# BUILD_DIR/dialog-test-results.xml. Called by
# tools/run-win32-tests.sh once the prefix is set up.
#
#   bash tools/run-win32-dialog-tests.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
session="$root/tools/wine-session.sh"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# Wine's menu builder would write the prefix's menu entries and file types
# into the user's home.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
shots="$build/screenshots"
test="$build/bin/dialog_test.exe"

if [ "${2:-}" != --on-display ]; then
  rm -rf "$shots"
  mkdir -p "$shots"
  # A server started without a display cannot open dialogs on the virtual one.
  timeout 60 wineserver -w
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build" --on-display
fi

# Each request names the dialog's place on the screen; the answer is the screenshot.
answer_screenshot_requests() {
  local ready name
  for ready in "$shots"/*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    import -window root -crop "$(tr -d '\r\n' <"$ready")" +repage "$shots/win32-$name.png"
    rm "$ready"
    touch "$shots/$name.done"
  done
}

# A dialog that nobody closes must not hold up the run: five minutes at most.
drive() {
  local requests pid status=0
  requests=$("$session" run 60 winepath -w "$shots")
  results=$("$session" run 60 winepath -w "$build/dialog-test-results.xml")
  FIO_SCREENSHOT_REQUESTS=$requests GTEST_OUTPUT="xml:$results" "$session" run 300 wine "$test" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    answer_screenshot_requests
    sleep 0.2
  done
  wait "$pid" || status=$?
  return "$status"
}

"$session" start
status=0
drive || status=$?
# Nothing may be left running: the help engine above all.
"$session" end || status=1
exit "$status"
