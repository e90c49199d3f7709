#!/bin/sh
# Registers Quorvane.dll in the test prefix, then runs one browser host scenario with only
# its browser helper object loaded. Registration happens here, under the test's resource
# lock, because other tests of the library unregister it when they finish.
# Usage: run-scenario.sh WINE_RUN DLL HOST SCENARIO
set -u
run="$1"
dll="Z:$2"
host="$3"
scenario="Z:$4"
"$run" regsvr32 /s "$dll" </dev/null >/dev/null 2>&1 || { echo "regsvr32 failed"; exit 1; }
exec "$run" "$host" --only '{725F308F-82FA-4B97-80E6-763C41EA5AEE}' "$scenario" </dev/null
