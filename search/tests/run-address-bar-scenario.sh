#!/bin/sh
# Runs an address-bar scenario with a start recorder installed where the add-on starts the
# reminder program, and puts back whatever program was there before.
# Usage: run-address-bar-scenario.sh WINE_RUN DLL HOST RECORDER SCENARIO
set -u
run="$1"
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
program="$prefix/drive_c/Program Files/Quorvane/Sorvelin.exe"
saved="$program.before-scenario"
[ -e "$program" ] && mv -f "$program" "$saved"
restore() {
    rm -f "$program"
    [ -e "$saved" ] && mv -f "$saved" "$program"
    return 0
}
trap restore EXIT
install -D -m 755 "$4" "$program" || exit 1
sh "$(dirname "$0")/../../browser/tests/run-scenario.sh" "$run" "$2" "$3" "$5"
code=$?
restore
trap - EXIT
exit $code
