#!/usr/bin/env bash
# Cross-builds a static zlib for 32-bit Windows from Debian's zlib source
# package (tools/fetch-debian-source.sh: signature checked, Debian's patches
# applied). Built once into PREFIX and reused.
#
#   tools/cross-build-zlib.sh PREFIX
#
# PREFIX receives include/ (zlib.h, zconf.h) and lib/libz.a.
set -euo pipefail
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/cross-build-flags.sh"
# deflate's match search compares two bytes at a time with unaligned loads, as
# Debian builds zlib for x86: a few per cent less write time for the 32-bit
# target (bench/README.md), and the same compressed bytes.
flags=("${target_cflags[@]}" -DUNALIGNED_OK)
if stamp_matches "$prefix" lib/libz.a "${flags[@]}"; then exit 0; fi

"$root/tools/fetch-debian-source.sh" zlib "$prefix/source"

# zlib is plain C with a zconf.h that suits every target; its own build
# systems are left aside and the library's units compiled directly.
src="$prefix/source/zlib"
build="$prefix/build"
rm -rf "$build"
mkdir -p "$build" "$prefix/include" "$prefix/lib"
objects=()
for unit in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
            inflate inftrees trees uncompr zutil; do
  "$target-gcc" "${flags[@]}" -ffile-prefix-map="$prefix"=. -I"$src" \
    -c "$src/$unit.c" -o "$build/$unit.o"
  objects+=("$build/$unit.o")
done
rm -f "$prefix/lib/libz.a"
"$target-ar" rcsD "$prefix/lib/libz.a" "${objects[@]}"
cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
cp "$src/LICENSE" "$prefix/LICENSE"
write_stamp "$prefix" "$src" "${flags[@]}"
echo "zlib: built $(cat "$prefix/.source-version") for $target" >&2
