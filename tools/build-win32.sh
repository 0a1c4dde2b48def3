#!/usr/bin/env bash
# Builds PNG32.fio, fiohost.exe and the tests for 32-bit Windows into build-win32/bin/:
# mingw-w64, with zlib and libpng cross-built once from Debian's sources into the build tree.
#
#   bash tools/build-win32.sh [BUILD_DIR] [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-win32}" && cd "${1:-$root/build-win32}" && pwd)
shift || true
"$root/tools/install-deps.sh" win32
# FIO_WIN32_DEPS lets a second build tree share the cross-built libraries.
deps=${FIO_WIN32_DEPS:-$build/deps}
"$root/tools/cross-build-zlib.sh" "$deps/zlib"
"$root/tools/cross-build-libpng.sh" "$deps/libpng" "$deps/zlib/include"
cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DFIO_WIN32_DEPS_PREFIX="$deps/libpng;$deps/zlib" \
  -DZLIB_INCLUDE_DIR="$deps/zlib/include" -DZLIB_LIBRARY="$deps/zlib/lib/libz.a" \
  -DPNG_PNG_INCLUDE_DIR="$deps/libpng/include" -DPNG_LIBRARY="$deps/libpng/lib/libpng16.a" \
  -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The summary: what was built, and from which sources of zlib and libpng.
source_version() {
  local version
  version=$(cat "$deps/$1/.source-version")
  if [ -f "$deps/$1/.newest-version" ]; then
    version="$version (the newest, $(cat "$deps/$1/.newest-version"), could not be downloaded)"
  fi
  echo "$version"
}
tests=
grep -q '^FIO_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt" && tests=" and the test programs"
echo "build-win32: PNG32.fio, fiohost.exe$tests in $build/bin/, with zlib $(source_version zlib)" \
  "and libpng $(source_version libpng) from Debian's source"
