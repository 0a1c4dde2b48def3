#!/bin/sh
# Runs one test program with a home and settings folder of its own, made fresh
# and removed afterwards, so that no test reads or changes the user's settings
# and no two tests share theirs. ctest starts every test through this.
#
#   tools/test-sandbox.sh PROGRAM [ARGS...]
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/fio-test.XXXXXX") || exit 125
trap 'rm -rf "$sandbox"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$sandbox/home" "$sandbox/windir"
HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/home/.config FIO_WINDIR=$sandbox/windir "$@"
