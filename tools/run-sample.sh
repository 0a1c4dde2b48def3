#!/usr/bin/env bash
# The main job: builds the module and the reference host, then drives the
# module on the bundled sample PNG. Its outputs stay in build/sample/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DFIO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" >/dev/null
fiohost="$root/build/bin/fiohost"
out="$root/build/sample"
rm -rf "$out"
mkdir -p "$out"
# The module's settings file goes there too, not into the user's own.
export FIO_WINDIR="$out"
(
  set -x
  "$fiohost" format
  "$fiohost" info "$root/samples/sample.png"
  "$fiohost" read "$root/samples/sample.png" "$out/sample.pam"
  "$fiohost" convert "$root/samples/sample.png" "$out/sample-again.png"
  "$fiohost" info "$out/sample-again.png"
)
echo "outputs in $out: sample.pam (the decoded image), sample-again.png (written again" \
     "by the module), Tamso32.INI (the module's settings)"
