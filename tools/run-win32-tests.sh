#!/usr/bin/env bash
# The tests of the 32-bit Windows build: PNG32.fio, fiohost.exe and the test
# programs built with mingw-w64 and run under Wine in a throwaway prefix in the
# build tree. Any failure to build, to start Wine or to pass fails the run, and
# so does a Windows program that hangs: each has a time limit, after which
# tools/wine-session.sh reports the state of the prefix's processes. The
# results go to BUILD_DIR/test-results.xml and BUILD_DIR/dialog-test-results.xml.
#
#   bash tools/run-win32-tests.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-win32}" && cd "${1:-$root/build-win32}" && pwd)
session="$root/tools/wine-session.sh"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# Wine's menu builder would write the prefix's menu entries and file types
# into the user's home.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# fiohost.exe is compared with the Linux fiohost, which the Linux build makes.
build_both_targets() {
  local linux="$root/build"
  [ -f "$linux/CMakeCache.txt" ] || cmake -S "$root" -B "$linux" >/dev/null
  cmake --build "$linux" -j"$(nproc)" --target fiohost PNG32
  "$root/tools/build-win32.sh" "$build" -DFIO_BUILD_TESTS=ON -DFIO_WARNINGS_AS_ERRORS=ON \
    -DFIO_LINUX_FIOHOST="$linux/bin/fiohost"
}

# The same commit built in another tree gives the same bytes.
check_reproducible() {
  FIO_WIN32_DEPS="$build/deps" "$root/tools/build-win32.sh" "$build/reproduced" -DFIO_BUILD_TESTS=OFF
  for file in PNG32.fio fiohost.exe; do
    cmp "$build/bin/$file" "$build/reproduced/bin/$file" ||
      { echo "run-win32-tests: $file differs between two builds of one commit" >&2; return 1; }
  done
}

# Wine's output stays quiet; a hang still reports the prefix's state.
wine_quietly() {
  "$session" run 300 bash -c '"$@" >/dev/null 2>&1' wine_quietly "$@"
}

# The user's package: its members against this build, and the same zip from a
# second clone of the commit (with the tree's uncommitted changes to tracked
# files), which reuses the checked dependency sources and builds no tests.
test_package() {
  local dist="$build/dist" clone="$build/package-clone" commit
  rm -rf "$dist" "$clone"
  "$root/tools/package-win32.sh" "$build" "$dist" >/dev/null
  local package=("$dist"/PNG32.fio-*-win32.zip)
  commit=$(git -C "$root" stash create)
  git clone -q --shared --no-checkout "$root" "$clone/source"
  git -C "$clone/source" checkout -q "${commit:-HEAD}"
  FIO_WIN32_DEPS="$build/deps" SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) \
    "$clone/source/tools/package-win32.sh" "$clone/build" "$clone/dist" -- -DFIO_BUILD_TESTS=OFF \
    >/dev/null
  python3 "$root/tests/win32/check_package.py" "${package[0]}" "$build/bin/PNG32.fio" \
    "$build/deps" "$clone/dist/$(basename "${package[0]}")"
  rm -rf "$clone"
}

# A fresh prefix, so that no settings file or registry value of an earlier run
# counts; its server has ended when this returns.
make_prefix() {
  rm -rf "$WINEPREFIX"
  wine_quietly wineboot -i
  # This Wine looks for its own fonts (Marlett draws the captions' buttons,
  # Tahoma the dialogs' text) at a path it cannot open, Z:\usr\share\wine\../fonts;
  # from the prefix's Fonts folder it takes them.
  local fonts=/usr/share/wine/fonts
  [ -f "$fonts/marlett.ttf" ] ||
    { echo "run-win32-tests: no Wine fonts in $fonts (tools/install-deps.sh win32)" >&2; return 1; }
  ln -s "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
  "$session" start
  # Without a window manager, dialogs keep their captions and close at once.
  wine_quietly wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f
  wine_quietly wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  # The display's pixels per inch, which the Linux side is told through FIO_DISPLAY_DPI.
  wine_quietly wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f
  "$session" end
}

# The test programs, in parallel, in one session that lives for all of them.
run_tests() {
  local status=0
  "$session" start || return
  (cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 900 \
    --output-junit test-results.xml) || status=$?
  "$session" end || status=1
  return "$status"
}

build_both_targets
check_reproducible
test_package
make_prefix
status=0
run_tests || status=$?
# The dialogs, on a virtual display.
bash "$root/tools/run-win32-dialog-tests.sh" "$build" || status=$?
exit "$status"
