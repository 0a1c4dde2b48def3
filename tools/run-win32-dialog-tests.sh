#!/usr/bin/env bash
# The two dialogs of the Windows build, shown by Wine's dialog manager on a
# virtual display and driven by the test program's second thread; the
# screenshots it asks for go to BUILD_DIR/screenshots/. Called by
# tools/run-win32-tests.sh once the prefix is set up.
#
#   bash tools/run-win32-dialog-tests.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
shots="$build/screenshots"
test="$build/bin/dialog_test.exe"

if [ "${2:-}" != --on-display ]; then
  rm -rf "$shots"
  mkdir -p "$shots"
  # A server started without a display cannot open dialogs on the virtual one.
  wineserver -w
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build" --on-display
fi

drive() {
  FIO_SCREENSHOT_REQUESTS=$(winepath -w "$shots") wine "$test" &
  local pid=$!
  # Each request names the dialog's place on the screen; the answer is the screenshot.
  # A dialog that nobody closes must not hold up the run: five minutes at most.
  local deadline=$((SECONDS + 300))
  while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS > deadline)); then
      echo "run-win32-dialog-tests: $test did not end; stopping it" >&2
      kill "$pid"
      break
    fi
    for ready in "$shots"/*.ready; do
      [ -e "$ready" ] || continue
      name=$(basename "$ready" .ready)
      import -window root -crop "$(tr -d '\r\n' <"$ready")" +repage "$shots/win32-$name.png"
      rm "$ready"
      touch "$shots/$name.done"
    done
    sleep 0.2
  done
  local status=0
  wait "$pid" || status=$?
  # Nothing may be left running: the help engine above all.
  if ! timeout 30 wineserver -w; then
    echo "run-win32-dialog-tests: a Windows process was left running" >&2
    wineserver -k
    status=1
  fi
  return "$status"
}
drive
