#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, when they are missing:
#   install-deps.sh build   the main job: the module and fiohost
#   install-deps.sh test    the build's packages and those of the tests and benchmarks
#   install-deps.sh win32   also the 32-bit Windows build and Wine to test it
set -euo pipefail

build_packages=(cmake make g++ pkg-config libpng-dev zlib1g-dev
                # the window layer's screenshots: FreeType and the fonts that stand for the dialogs' font
                libfreetype-dev fonts-liberation fonts-dejavu-core)
test_packages=(libgtest-dev libgmock-dev pngcheck python3 python3-pil
               # the locale sources that the regional settings' tests compile with localedef
               locales
               # windres and the headers it preprocesses the resource scripts with
               binutils-mingw-w64-i686 gcc-mingw-w64-i686)
# The cross compilers (the module takes the win32 thread model's runtime), the
# signed sources of zlib and libpng, GoogleTest's sources, git for the package's
# second clone, and Wine with a display for the dialogs; Wine's own fonts draw
# their captions' buttons (Marlett) and text, and are only recommended by the
# wine packages; gdb takes the Unix stacks of a Windows program that hangs.
win32_packages=(g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 mingw-w64-i686-dev
                dpkg-dev gpgv debian-keyring googletest git
                wine wine32:i386 fonts-wine xvfb xauth imagemagick x11-utils xdotool gdb)

case "${1:-}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  win32) packages=("${build_packages[@]}" "${test_packages[@]}" "${win32_packages[@]}") ;;
  *) echo "usage: install-deps.sh build|test|win32" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if [ "${1:-}" = win32 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  # Another install on the machine (a second checkout's run) holds apt's
  # locks for a while: wait for it rather than fail.
  wait_for_lock=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq \
    "${missing[@]}" >/dev/null
fi
