#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(cmake make g++ pkg-config libpng-dev zlib1g-dev libgtest-dev libgmock-dev
          libbenchmark-dev pngcheck python3 python3-pil
          # the window layer's screenshots: FreeType and the fonts that stand for the dialogs' font
          libfreetype-dev fonts-liberation fonts-dejavu-core
          # windres and the headers it preprocesses the resource scripts with
          binutils-mingw-w64-i686 gcc-mingw-w64-i686)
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
