#!/bin/sh
# Registers Quorvane.dll and Tolbrane.dll with regsvr32 in a Wine prefix and prints every
# registry entry the two libraries own, in `reg export` form with the build folder written
# as <bin>, so that two builds can be compared line by line. With EXPECTED, compares the
# entries with that file instead and exits non-zero when they differ.
# Usage: registry-dump.sh WINE_RUN QUORVANE_DLL TOLBRANE_DLL [EXPECTED]   (Unix paths)
set -eu
run="$1"
quorvane="$2"
tolbrane="$3"
expected="${4:-}"
bin=$(cd "$(dirname "$quorvane")" && pwd)
[ "$bin" = "$(cd "$(dirname "$tolbrane")" && pwd)" ] || { echo "both libraries in one folder" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$run" regsvr32 /s "Z:$bin/$(basename "$quorvane")" </dev/null >/dev/null 2>&1 ||
    { echo "regsvr32 Quorvane.dll failed" >&2; exit 1; }
"$run" regsvr32 /s "Z:$bin/$(basename "$tolbrane")" </dev/null >/dev/null 2>&1 ||
    { echo "regsvr32 Tolbrane.dll failed" >&2; exit 1; }

# The build folder as registry values spell it: Z:\\a\\b (backslashes doubled by reg export).
winbin=$(printf 'Z:%s' "$bin" | sed 's|/|\\\\|g')

# Every key is exported by one batch file, in one Wine start: a start per key is slow.
keys='HKCR\CLSID\{F9668ADA-FC6B-47F4-8381-DE861DBA5115}
HKCR\CLSID\{725F308F-82FA-4b97-80E6-763C41EA5AEE}
HKCR\CLSID\{83EC9074-6CBA-43E8-B7E0-6A3809C4A958}
HKCR\CLSID\{D360501E-DC73-4de6-A61C-21925AED7835}
HKCR\CLSID\{93F764AC-24D1-484F-92EA-3C84E31CDF72}
HKCR\CLSID\{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}
HKCR\Zandrel.PubDocEventHandler.1
HKCR\Zandrel.PubDocEventHandler
HKCR\Zandrel.VavurErivudi.1
HKCR\Zandrel.VavurErivudi
HKCR\Zandrel.PubDomExtender.1
HKCR\Zandrel.PubDomExtender
HKCR\Zandrel.PubWindowEventHandler.1
HKCR\Zandrel.PubWindowEventHandler
HKCR\Zandrel.VavurErivudi.ToolsMenu.1
HKCR\Zandrel.VavurErivudi.ToolsMenu
HKCR\Zandrel.VavurErivudi.WhiteList.1
HKCR\Zandrel.VavurErivudi.WhiteList
HKCR\AppID\{90A52F08-64AC-4DC6-9D7D-4516670275D3}
HKCR\AppID\Quorvane.DLL
HKCR\AppID\{9CCC1E17-1B67-42BB-A583-FF0B65BD0F28}
HKCR\AppID\Tolbrane.DLL
HKCR\FileType\{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}
HKCR\TypeLib\{90A52F08-64AC-4DC6-9D7D-4516670275D3}
HKCR\TypeLib\{9CCC1E17-1B67-42BB-A583-FF0B65BD0F28}
HKCR\Interface\{B1E68D42-02C4-465B-8368-5ED9B732E22D}
HKCR\Interface\{6C51F7E9-8542-4F25-A30F-2060157752E1}
HKCR\Interface\{F3777260-7308-464A-BAA2-CC492C0CE7D2}
HKCR\Interface\{9D573D0E-663C-435F-BF31-2C4497373C41}
HKCR\Interface\{6ED8119A-E0C0-4F30-84B6-5294CFADC3DC}
HKCR\Interface\{A40E7A73-615A-450B-A302-2A316E9C9892}
HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects\{725F308F-82FA-4b97-80E6-763C41EA5AEE}
HKLM\SOFTWARE\Microsoft\Internet Explorer\Extensions\{0D555BC6-E331-48b3-A60E-AAC0DF79438A}'
winwork="Z:$(printf '%s' "$work" | sed 's|/|\\|g')"
n=0
echo "$keys" | while IFS= read -r key; do
    n=$((n + 1))
    printf 'reg export "%s" "%s\\%d.reg" /y >nul 2>&1\r\n' "$key" "$winwork" "$n"
done >"$work/export.bat"
# The settings key holds the user's settings too: only the switch registration sets.
printf 'reg query "HKCU\\Software\\Velmondi\\Quorvane" /v Enable >"%s\\enable.txt" 2>nul\r\n' \
    "$winwork" >>"$work/export.bat"
"$run" cmd /c "$winwork\\export.bat" </dev/null >/dev/null 2>&1 || true

entries() {
    n=0
    echo "$keys" | while IFS= read -r key; do
        n=$((n + 1))
        if [ -s "$work/$n.reg" ]; then
            # UTF-16 with a byte order mark and CR LF; the header line says nothing.
            iconv -f UTF-16 -t UTF-8 "$work/$n.reg" | tr -d '\r' |
                sed '/^Windows Registry Editor/d;/^$/d' |
                WINBIN="$winbin" perl -pe 's/\Q$ENV{WINBIN}\E/<bin>/gi'
        else
            echo "; missing: $key"
        fi
    done
    tr -d '\r' <"$work/enable.txt" 2>/dev/null |
        sed -n 's/^ *\(Enable\) *\(REG_[A-Z]*\) *\(.*\)$/HKCU\\Software\\Velmondi\\Quorvane: \1 \2 \3/p'
}

# The language-neutral entry of Tolbrane's type library is the test prefix's own addition for
# Wine's marshaler (scripts/register-tolbrane.sh), not part of the registration.
entries | awk '/^\[/ { skip = ($0 ~ /^\[HKEY_CLASSES_ROOT\\TypeLib\\[^]]*\\1\.0\\0(\\|\])/) } !skip' \
    >"$work/entries.txt"
if [ -z "$expected" ]; then
    cat "$work/entries.txt"
elif diff -u "$expected" "$work/entries.txt"; then
    echo "the registry entries of both libraries are as expected"
else
    echo "FAIL: the registry entries differ from $expected"
    exit 1
fi
