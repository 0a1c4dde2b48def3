#!/usr/bin/env bash
# Cross-builds a static libpng for 32-bit Windows from Debian's libpng1.6 source
# package (tools/fetch-debian-source.sh: signature checked, Debian's patches
# applied), with libpng's SSE2 filter code. Built once into PREFIX and reused.
#
#   tools/cross-build-libpng.sh PREFIX ZLIB_INCLUDE_DIR
#
# PREFIX receives include/ (png.h, pngconf.h, pnglibconf.h) and lib/libpng16.a.
set -euo pipefail
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
zlib_include=$2
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/cross-build-flags.sh"
flags=("${target_cflags[@]}" -DPNG_INTEL_SSE)
if stamp_matches "$prefix" lib/libpng16.a "${flags[@]}"; then exit 0; fi

"$root/tools/fetch-debian-source.sh" libpng1.6 "$prefix/source"

# The prebuilt configuration is libpng's default feature set; the library is
# plain C, so it is compiled directly, without its own build system.
# PNG_INTEL_SSE turns on the SSE2 versions of the row filters' inverses
# (intel/), chosen at compile time by __SSE2__.
src="$prefix/source/libpng1.6"
build="$prefix/build"
rm -rf "$build"
mkdir -p "$build" "$prefix/include" "$prefix/lib"
cp "$src/scripts/pnglibconf.h.prebuilt" "$build/pnglibconf.h"
objects=()
for unit in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset \
            pngtrans pngwio pngwrite pngwtran pngwutil intel/intel_init intel/filter_sse2_intrinsics; do
  object="$build/$(basename "$unit").o"
  "$target-gcc" "${flags[@]}" -ffile-prefix-map="$prefix"=. \
    -I"$build" -I"$src" -I"$zlib_include" -c "$src/$unit.c" -o "$object"
  objects+=("$object")
done
rm -f "$prefix/lib/libpng16.a"
"$target-ar" rcsD "$prefix/lib/libpng16.a" "${objects[@]}"
cp "$src/png.h" "$src/pngconf.h" "$build/pnglibconf.h" "$prefix/include/"
cp "$src/LICENSE" "$prefix/LICENSE"
write_stamp "$prefix" "$src" "${flags[@]}"
echo "libpng: built $(cat "$prefix/.source-version") for $target" >&2
