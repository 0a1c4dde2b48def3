#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, when they are missing:
#   install-deps.sh build   the main job: the module and fiohost
#   install-deps.sh test    the build's packages and those of the tests and benchmarks
set -euo pipefail

build_packages=(cmake make g++ pkg-config libpng-dev zlib1g-dev
                # the window layer's screenshots: FreeType and the fonts that stand for the dialogs' font
                libfreetype-dev fonts-liberation fonts-dejavu-core)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev pngcheck python3 python3-pil
               # windres and the headers it preprocesses the resource scripts with
               binutils-mingw-w64-i686 gcc-mingw-w64-i686)

case "${1:-}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
