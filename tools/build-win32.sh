#!/usr/bin/env bash
# Builds PNG32.fio, fiohost.exe and the tests for 32-bit Windows into build-win32/bin/:
# mingw-w64, with libpng cross-built once from Debian's source into the build tree.
#
#   bash tools/build-win32.sh [BUILD_DIR] [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-win32}" && cd "${1:-$root/build-win32}" && pwd)
shift || true
"$root/tools/install-deps.sh" win32
# FIO_WIN32_DEPS lets a second build tree share the cross-built libraries.
deps=${FIO_WIN32_DEPS:-$build/deps}
"$root/tools/cross-build-libpng.sh" "$deps/libpng"
cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DFIO_WIN32_DEPS_PREFIX="$deps/libpng" \
  -DPNG_PNG_INCLUDE_DIR="$deps/libpng/include" -DPNG_LIBRARY="$deps/libpng/lib/libpng16.a" \
  -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The summary: what was built, and from which libpng source.
libpng=$(cat "$deps/libpng/.source-version")
if [ -f "$deps/libpng/.newest-version" ]; then
  libpng="$libpng (the newest, $(cat "$deps/libpng/.newest-version"), could not be downloaded)"
fi
tests=
grep -q '^FIO_BUILD_TESTS:BOOL=ON' "$build/CMakeCache.txt" && tests=" and the test programs"
echo "build-win32: PNG32.fio, fiohost.exe$tests in $build/bin/, with libpng $libpng from Debian's source"
