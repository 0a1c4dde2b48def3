#!/usr/bin/env bash
# Cross-builds a static libpng for 32-bit Windows from Debian's libpng1.6 source
# package: downloaded by apt, its signature checked against the Debian keyring,
# unpacked with Debian's patches applied. Built once into PREFIX and reused.
#
#   tools/cross-build-libpng.sh PREFIX
#
# PREFIX receives include/ (png.h, pngconf.h, pnglibconf.h) and lib/libpng16.a.
set -euo pipefail
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
target=i686-w64-mingw32
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/.source-version" ]; then exit 0; fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# Source downloads need deb-src entries; these are the project's own, beside
# the system's binary sources, signed by the same archive keys.
sources=/etc/apt/sources.list.d/png32fio-src.sources
if [ ! -f "$sources" ]; then
  "${sudo[@]}" tee "$sources" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo[@]}" apt-get update -qq
fi

work="$prefix/source"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The newest version the archives offer; an older one only when a mirror
# cannot serve the newest, said aloud.
fetched=
newest=
for version in $(apt-cache showsrc libpng1.6 | awk '/^Version:/ {print $2}' | sort -V -r); do
  newest=${newest:-$version}
  if apt-get source --download-only -qq "libpng1.6=$version" >/dev/null 2>&1; then
    fetched=$version
    break
  fi
  echo "libpng: source $version cannot be downloaded; trying an older one" >&2
  rm -f libpng1.6_*
done
[ -n "$fetched" ] || { echo "libpng: no libpng1.6 source package can be downloaded" >&2; exit 1; }
dsc=$(ls libpng1.6_*.dsc)
echo "libpng: checking $dsc" >&2
gpgv --keyring /usr/share/keyrings/debian-keyring.gpg "$dsc" 2>/dev/null || {
  echo "libpng: $dsc: signature not valid against the Debian keyring" >&2
  exit 1
}
dpkg-source --require-valid-signature -x "$dsc" libpng >/dev/null

# The prebuilt configuration is libpng's default feature set; the library is
# plain C, so it is compiled directly, without its own build system.
src="$work/libpng"
build="$prefix/build"
rm -rf "$build"
mkdir -p "$build" "$prefix/include" "$prefix/lib"
cp "$src/scripts/pnglibconf.h.prebuilt" "$build/pnglibconf.h"
objects=()
for unit in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset \
            pngtrans pngwio pngwrite pngwtran pngwutil; do
  "$target-gcc" -O2 -g0 -DNDEBUG -ffile-prefix-map="$prefix"=. -I"$build" -I"$src" \
    -c "$src/$unit.c" -o "$build/$unit.o"
  objects+=("$build/$unit.o")
done
rm -f "$prefix/lib/libpng16.a"
"$target-ar" rcsD "$prefix/lib/libpng16.a" "${objects[@]}"
cp "$src/png.h" "$src/pngconf.h" "$build/pnglibconf.h" "$prefix/include/"
dpkg-parsechangelog -l "$src/debian/changelog" -S Version >"$prefix/.source-version"
# The newest version offered, when it was not the one built: the build's summary says so.
rm -f "$prefix/.newest-version"
[ "$newest" = "$fetched" ] || echo "$newest" >"$prefix/.newest-version"
echo "libpng: built $(cat "$prefix/.source-version") for $target" >&2
