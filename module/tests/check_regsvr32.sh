#!/bin/sh
# regsvr32 registers and unregisters the built library under Wine; unregistering opens the
# uninstall page, which goes to a recorder here in place of a browser.
# Usage: check_regsvr32.sh WINE_RUN DLL RECORDER
set -u
run="$1"
dll="Z:$2"
recorder="Z:$3"
log=$(mktemp)
clsid='HKCR\CLSID\{725F308F-82FA-4b97-80E6-763C41EA5AEE}'
open='HKCR\http\shell\open\command'
status=0
fail() { echo "FAIL: $*"; status=1; }

saved=$("$run" reg query "$open" /ve </dev/null 2>/dev/null | sed -n 's/.*REG_SZ *//p' | tr -d '\r')
"$run" reg add "$open" /ve /d "\"$recorder\" \"%1\"" /f </dev/null >/dev/null 2>&1
export QV_URL_LOG="Z:$log"

"$run" regsvr32 /s "$dll" </dev/null >/dev/null 2>&1 || fail "regsvr32 returned $?"
"$run" reg query "$clsid\\InprocServer32" /ve </dev/null 2>/dev/null | grep -qi 'Quorvane.dll' ||
    fail "the browser helper object's class is not registered"
"$run" regsvr32 /s /u "$dll" </dev/null >/dev/null 2>&1 || fail "regsvr32 /u returned $?"
"$run" reg query "$clsid" </dev/null >/dev/null 2>&1 && fail "the class is still registered"
i=0
while [ ! -s "$log" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
grep -q '^http://www.velmondi.com/Uninstalled.asp?blocked=[0-9]*&version=pro' "$log" ||
    fail "the uninstall page was not opened: '$(cat "$log")'"

[ -n "$saved" ] && "$run" reg add "$open" /ve /d "$saved" /f </dev/null >/dev/null 2>&1
rm -f "$log"
exit $status
