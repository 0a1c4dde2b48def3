#!/bin/sh
# The home check of a test run: the run gives its processes a home of their
# own, made empty (tools/run-tests.sh), so that nothing of it can reach the
# user's settings or Wine prefix through HOME, while what other programs write
# into the user's home meanwhile is none of the run's business. Anything the
# run's processes left in that home is a fault: a test or a step of the run
# that wrote settings, a Wine prefix or anything else where the user's would
# be. Prints the cause, one line per thing left, and exits 1; silent and 0 when
# the home is still empty.
#
#   tools/check-run-home.sh RUN_HOME
set -u
home=${1:?usage: check-run-home.sh RUN_HOME}
if [ ! -d "$home" ]; then
  echo "the run's home $home is gone"
  exit 1
fi
left=$(cd "$home" && find . -mindepth 1 -maxdepth 3 | sed 's|^\./||' | sort)
[ -z "$left" ] && exit 0
echo "the run wrote into its home ($home), where the user's would be:"
echo "$left" | sed 's/^/    /'
exit 1
