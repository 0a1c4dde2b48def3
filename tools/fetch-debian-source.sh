#!/usr/bin/env bash
# Unpacks the newest version of a Debian source package that the archives
# offer: downloaded by apt, its .dsc checked with gpgv against the Debian
# keyring, unpacked by dpkg-source with Debian's patches applied.
#
#   tools/fetch-debian-source.sh PACKAGE DIR
#
# DIR (emptied first) receives the downloaded files and the tree in DIR/PACKAGE,
# and DIR/.newest-version the newest version offered when that one could not be
# downloaded.
set -euo pipefail
package=$1
work=$2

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

rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The newest version the archives offer; an older one only when a mirror
# cannot serve the newest, said aloud.
fetched=
newest=
for version in $(apt-cache showsrc "$package" | awk '/^Version:/ {print $2}' | sort -V -r -u); do
  newest=${newest:-$version}
  if apt-get source --download-only -qq "$package=$version" >/dev/null 2>&1; then
    fetched=$version
    break
  fi
  echo "$package: source $version cannot be downloaded; trying an older one" >&2
  rm -f "${package}"_*
done
[ -n "$fetched" ] || { echo "$package: no source package can be downloaded" >&2; exit 1; }
[ "$newest" = "$fetched" ] || echo "$newest" >.newest-version
dsc=$(ls "${package}"_*.dsc)
echo "$package: checking $dsc" >&2
gpgv --keyring /usr/share/keyrings/debian-keyring.gpg "$dsc" 2>/dev/null || {
  echo "$package: $dsc: signature not valid against the Debian keyring" >&2
  exit 1
}
dpkg-source --require-valid-signature -x "$dsc" "$package" >/dev/null
