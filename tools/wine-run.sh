#!/usr/bin/env bash
# Runs one Windows program under Wine in the test prefix that WINEPREFIX names
# (tools/run-win32-tests.sh sets it up); Wine's own diagnostics stay quiet.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the test prefix (tools/run-win32-tests.sh sets it up)}"
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
