#!/usr/bin/env bash
# Line coverage of src/ over the corpus replay: the replay programs built with
# clang's source-based coverage, run over the committed corpora as CTest runs
# them, then one report per folder. Usage: fuzz/coverage.sh [BUILD_DIR]
# (default build-coverage); `show` as a second argument prints the lines of
# src/codec, src/read and src/write that the replay does not reach.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-coverage}
llvm_bin=$(dirname "$(readlink -f "$(command -v clang)")")
flags="-fprofile-instr-generate -fcoverage-mapping"
targets=(read_png_fuzzer write_png_fuzzer resource_file_fuzzer profile_fuzzer pam_fuzzer)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFIO_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j4 --target "${targets[@]}"

profiles=$build/coverage-profiles
rm -rf "$profiles"
mkdir -p "$profiles"
(cd "$build" && LLVM_PROFILE_FILE="$profiles/%m.profraw" \
  ctest -R '^fuzz_replay_' --output-on-failure)
"$llvm_bin/llvm-profdata" merge -sparse "$profiles"/*.profraw -o "$build/replay.profdata"

objects=()
for target in "${targets[@]:1}"; do objects+=(-object "$build/bin/$target"); done
objects+=(-object "$build/bin/libfiowin.so")
# llvm-cov SUBCOMMAND [SOURCES...]
cov() {
  local subcommand=$1
  shift
  "$llvm_bin/llvm-cov" "$subcommand" "$build/bin/${targets[0]}" "${objects[@]}" \
    -instr-profile="$build/replay.profdata" "$@"
}

# src/frame is not listed: no target links it (the writer's settings come from the input).
for folder in codec read write records framework platform/posix; do
  echo "== src/$folder"
  cov report "$root/src/$folder" | tail -n 1
done
if [[ ${2:-} == show ]]; then
  cov show -show-line-counts-or-regions "$root/src/codec" "$root/src/read" "$root/src/write" |
    grep -E '^ +[0-9]+\| +0\||^/'
fi
