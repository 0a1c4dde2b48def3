#!/usr/bin/env bash
# Builds the Windows target and makes the package a user installs:
# dist/PNG32.fio-VERSION-win32.zip with PNG32.fio, fiohost.exe to check it,
# README.txt (naming the libpng and zlib sources built in), the licences of
# what is linked into them and SHA256SUMS. VERSION is the module's own
# (its version resource); one commit gives the same zip wherever it is cloned.
#
#   bash tools/package-win32.sh [BUILD_DIR [DIST_DIR]] [-- cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
places=()
while (($#)) && [ "$1" != -- ]; do
  places+=("$1")
  shift
done
[ "${1:-}" != -- ] || shift
((${#places[@]} <= 2)) || { echo "usage: package-win32.sh [BUILD_DIR [DIST_DIR]] [-- cmake options...]" >&2; exit 2; }
build=${places[0]:-$root/build-win32}
dist=${places[1]:-$root/dist}
"$root/tools/build-win32.sh" "$build" "$@"
build=$(cd "$build" && pwd)
deps=${FIO_WIN32_DEPS:-$build/deps}

# The member times: SOURCE_DATE_EPOCH when given, else the commit's time.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}
[ -n "$epoch" ] || { echo "package-win32: no commit time; set SOURCE_DATE_EPOCH" >&2; exit 1; }

# The GCC runtime's terms: the Runtime Library Exception as the installed
# compiler's copyright file carries it, then the GPL it adds to.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc_copyright=/usr/share/doc/gcc-mingw-w64-base/copyright
{
  echo "libgcc and libstdc++, linked into PNG32.fio, are licensed under the GNU General"
  echo "Public License, version 3 or later, with version 3.1 of the GCC Runtime Library"
  echo "Exception. Both texts follow."
  echo
  awk '/^GCC RUNTIME LIBRARY EXCEPTION$/ {on = 1} on && /^2\. No Weakening/ {last = 1}
       on {print} last && /^$/ && ++blank == 2 {exit}' "$gcc_copyright"
  echo
  cat /usr/share/common-licenses/GPL-3
} >"$work/gcc-runtime.txt"
grep -q "^1. Grant of Additional Permission" "$work/gcc-runtime.txt" ||
  { echo "package-win32: $gcc_copyright: no GCC Runtime Library Exception found" >&2; exit 1; }

# What the module was built from, for README.txt: each library's own version
# (from its header) and the Debian source package's. That a newer source could
# not be downloaded is a note on the build, not for the user: build-win32.sh's
# last line, in this script's output, says it.
built_from() {  # NAME HEADER MACRO SOURCE_PACKAGE
  local dir=$deps/$1 upstream
  upstream=$(sed -n "s/^#define $3 \"\([^\"]*\)\".*/\1/p" "$dir/include/$2")
  [ -n "$upstream" ] || { echo "package-win32: $dir/include/$2: no $3" >&2; exit 1; }
  echo "  $1 $upstream, from Debian's source package $4 $(cat "$dir/.source-version")"
}
built=$(built_from libpng png.h PNG_LIBPNG_VER_STRING libpng1.6
        built_from zlib zlib.h ZLIB_VERSION zlib)

python3 "$root/tools/package/make_zip.py" "$build/bin/PNG32.fio" "$build/bin/fiohost.exe" \
  "$root/tools/package/README.txt" "$dist" "$epoch" "@BUILT_FROM@=$built" \
  LICENSE-libpng.txt="$deps/libpng/LICENSE" \
  LICENSE-zlib.txt="$deps/zlib/LICENSE" \
  LICENSE-gcc-runtime.txt="$work/gcc-runtime.txt" \
  LICENSE-mingw-w64.txt=/usr/share/doc/mingw-w64-i686-dev/copyright
