#!/usr/bin/env bash
# The main job: builds the module and the reference host, then drives the
# module on the bundled sample PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DFIO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" >/dev/null
fiohost="$root/build/bin/fiohost"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export FIO_WINDIR="$out"
set -x
"$fiohost" format
"$fiohost" info "$root/samples/sample.png"
"$fiohost" read "$root/samples/sample.png" "$out/sample.pam"
"$fiohost" convert "$root/samples/sample.png" "$out/sample-again.png"
"$fiohost" info "$out/sample-again.png"
