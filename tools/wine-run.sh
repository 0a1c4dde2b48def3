#!/usr/bin/env bash
# Runs one Windows program under Wine in the test prefix that WINEPREFIX names
# (tools/run-win32-tests.sh sets it up); Wine's own diagnostics stay quiet. A
# program that outlives FIO_WINE_TIME_LIMIT seconds (300 unless set) is
# stopped by tools/wine-session.sh, which first reports the prefix's state.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the test prefix (tools/run-win32-tests.sh sets it up)}"
export WINEDEBUG=${WINEDEBUG:--all}
exec "$(dirname "$0")/wine-session.sh" run "${FIO_WINE_TIME_LIMIT:-300}" wine "$@"
