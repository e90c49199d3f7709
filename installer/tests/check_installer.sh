#!/bin/sh
# The setup program under Wine, in a fresh prefix of its own (so no other test sees its
# registrations or shares its wineserver):
#  - regsvr32 on the libraries in the installation folder gives the reference registry;
#  - a silent install puts every file in place, writes exactly what regsvr32 writes and the
#    uninstall entry; the browser host then loads the add-on from there and blocks popups;
#  - installing again while a browser has the add-on loaded works, and so does clicking
#    through the setup's pages;
#  - a silent uninstall removes what was installed, opens the uninstall page (a recorder
#    stands in for the web browser) and keeps the user's data; /REMOVEUSERDATA removes it;
#  - the uninstaller started the way Add/Remove Programs starts it removes the folder too.
# Usage: check_installer.sh WINE_RUN SETUP RELEASE_DIR LIST_FILE BROWSERHOST RECORDER
#                           UNINSTALL_SYNC SETUP_PAGES SCENARIO VERSION WORKDIR
set -u
build_run="$1"
setup="$2"
release="$3"
list_file="$4"
host="$5"
recorder="$6"
sync="$7"
pages="$8"
scenario="$9"
version="${10}"
work="${11}"
here=$(cd "$(dirname "$0")" && pwd)

status=0
fail() {
    echo "FAIL: $*"
    status=1
}
step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
run="$work/wine-run"
sed "s|^export WINEPREFIX=.*|export WINEPREFIX=\"$prefix\"|" "$build_run" >"$run"
chmod +x "$run"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null' EXIT
sh "$here/../../cmake/wine-prefix.sh" "$run" "$work/prefix.stamp" || {
    echo "FAIL: the test prefix could not be made"
    exit 1
}

r() { "$run" "$@" </dev/null; }
folder='C:\Program Files\Quorvane'
installed="$prefix/drive_c/Program Files/Quorvane"
documents=$(ls -d "$prefix"/drive_c/users/*/Documents | grep -v /Public/)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane Pro'
product_key='HKCU\Software\Velmondi\Quorvane'
bho='{725F308F-82FA-4B97-80E6-763C41EA5AEE}'

# The machine-wide registry that registration touches, as text.
dump_machine() {
    : >"$1"
    for key in 'HKLM\Software\Classes' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects' \
        'HKLM\Software\Microsoft\Internet Explorer\Extensions'; do
        rm -f "$work/key.reg"
        r reg export "$key" "Z:$work/key.reg" /y >/dev/null 2>&1
        [ -f "$work/key.reg" ] && iconv -f UTF-16LE -t UTF-8 "$work/key.reg" | tr -d '\r' >>"$1"
    done
}
value() { # value KEY NAME: the data of a registry value, empty when missing
    r reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
same_file() { cmp -s "$1" "$2" || fail "$3 differs from what was shipped"; }
check_installed_files() {
    for f in Quorvane.dll Tolbrane.dll Sorvelin.exe; do
        same_file "$installed/$f" "$release/$f" "$f"
    done
    same_file "$installed/Tolbrane.qtx" "$list_file" "Tolbrane.qtx"
    [ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe"
}

# Unregistering the add-on opens the uninstall page: a recorder stands in for the browser.
r reg add 'HKCR\http\shell\open\command' /ve /d "\"Z:$recorder\" \"%1\"" /f >/dev/null
export QV_URL_LOG="Z:$work/opened.log"

step "reference: regsvr32 on the libraries in the installation folder"
mkdir -p "$installed"
cp "$release/Quorvane.dll" "$release/Tolbrane.dll" "$installed/"
r regsvr32 /s "$folder\\Tolbrane.dll" || fail "regsvr32 Tolbrane.dll returned $?"
r regsvr32 /s "$folder\\Quorvane.dll" || fail "regsvr32 Quorvane.dll returned $?"
dump_machine "$work/regsvr32.txt"
grep -qF 'C:\\Program Files\\Quorvane\\Quorvane.dll' "$work/regsvr32.txt" ||
    fail "regsvr32 wrote no class for the installed library"
r regsvr32 /s /u "$folder\\Quorvane.dll"
r regsvr32 /s /u "$folder\\Tolbrane.dll"
dump_machine "$work/unregistered.txt"
rm -rf "$installed"
r reg delete 'HKCU\Software\Velmondi' /f >/dev/null 2>&1
rm -f "$work/opened.log"

step "silent install"
r "Z:$setup" /S || fail "setup /S returned $?"
check_installed_files
dump_machine "$work/installed.txt"
diff -u "$work/regsvr32.txt" "$work/installed.txt" >"$work/installed.diff" ||
    fail "setup registered differently from regsvr32: $(head -40 "$work/installed.diff")"
[ "$(value "$product_key" Enable)" = 0x1 ] || fail "Enable is not 1 for the user"
# The uninstall entry.
for pair in "DisplayName=Quorvane Pro" "DisplayVersion=$version" "Publisher=Velmondi" \
    "UninstallString=\"$folder\\uninstall.exe\"" "NoModify=0x1" "NoRepair=0x1"; do
    name=${pair%%=*}
    want=${pair#*=}
    got=$(value "$uninstall_key" "$name")
    [ "$got" = "$want" ] || fail "uninstall entry $name is '$got', want '$want'"
done
size_kb=$(($(value "$uninstall_key" EstimatedSize)))
files_kb=$(($(cat "$installed"/* | wc -c) / 1024))
[ "$size_kb" -ge $((files_kb - 1)) ] && [ "$size_kb" -le $((files_kb + 1)) ] ||
    fail "EstimatedSize is $size_kb KB, the files take $files_kb KB"

step "the browser host loads the installed add-on and blocks popups"
r "Z:$host" --only "$bho" "Z:$scenario" >"$work/scenario.log" 2>&1 ||
    fail "the popup scenario failed: $(tail -20 "$work/scenario.log")"
# The add-on seeds the user's white list from the installation folder.
same_file "$documents/Tolbrane.qtx" "$list_file" "the user's Tolbrane.qtx"
# A site's password choices, the user's own data.
r reg add "$product_key\\shop.example.com" /v Algorithm /t REG_DWORD /d 1 /f >/dev/null

step "install again while a browser has the add-on loaded"
# The browser signals through the registry once its window has the add-on loaded.
cat >"$work/hold.scn" <<'EOF_SCN'
open-window http://pop.example/
set-registry HKCU\Software\QuorvaneTest Holding dword 1
sleep 6000
close-window
EOF_SCN
"$run" "Z:$host" --only "$bho" "Z:$work/hold.scn" </dev/null >"$work/hold.log" 2>&1 &
holder=$!
i=0
until [ "$(value 'HKCU\Software\QuorvaneTest' Holding)" = 0x1 ] || [ $i -ge 60 ]; do
    sleep 0.5
    i=$((i + 1))
done
r "Z:$setup" /S || fail "setup /S over a running browser returned $?"
# A library in use cannot be overwritten: it is moved aside for the browser that holds it.
[ -f "$installed/Quorvane.dll.old" ] || fail "Quorvane.dll in use was not moved aside"
wait $holder || fail "the browser running during setup failed: $(tail -5 "$work/hold.log")"
check_installed_files
dump_machine "$work/reinstalled.txt"
cmp -s "$work/regsvr32.txt" "$work/reinstalled.txt" ||
    fail "the second install left other registry entries than regsvr32"

step "silent uninstall keeps the user's data (and removes the files moved aside)"
r "Z:$sync" "$folder" || fail "uninstall returned $?"
left=$(cd "$installed" && ls)
[ "$left" = uninstall.exe ] || fail "left in the installation folder: $left"
dump_machine "$work/uninstalled.txt"
diff -u "$work/unregistered.txt" "$work/uninstalled.txt" >"$work/uninstalled.diff" ||
    fail "uninstall left other entries than regsvr32 /u: $(head -40 "$work/uninstalled.diff")"
r reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry is still there"
grep -q '^http://www.velmondi.com/Uninstalled.asp?blocked=6&version=pro$' "$work/opened.log" ||
    fail "the uninstall page was not opened with the blocked total: '$(cat "$work/opened.log")'"
[ "$(value "$product_key\\shop.example.com" Algorithm)" = 0x1 ] ||
    fail "the site's settings were removed"
[ "$(value "$product_key" BlockedTotal)" = 0x6 ] || fail "the blocked total was removed"
[ -f "$documents/Tolbrane.qtx" ] || fail "the user's white list was removed"
# Running in place ("_?="), the uninstaller cannot remove itself and its folder.
rm -rf "$installed"

step "install through the pages; uninstall with /REMOVEUSERDATA removes the user's data"
r "Z:$pages" "Z:$setup" || fail "setup through its pages returned $?"
check_installed_files
r reg query "$uninstall_key" /v DisplayName >/dev/null 2>&1 || fail "no uninstall entry"
r "Z:$sync" "$folder" /REMOVEUSERDATA || fail "uninstall /REMOVEUSERDATA returned $?"
r reg query "$product_key" >/dev/null 2>&1 && fail "the product key is still there"
[ -f "$documents/Tolbrane.qtx" ] && fail "the user's white list is still there"
rm -rf "$installed"

step "the uninstaller as Add/Remove Programs starts it removes the folder"
r "Z:$setup" /S || fail "setup /S returned $?"
r "$folder\\uninstall.exe" /S || fail "uninstall.exe /S returned $?"
i=0
while [ -d "$installed" ] && [ $i -lt 200 ]; do
    sleep 0.1
    i=$((i + 1))
done
[ -d "$installed" ] && fail "the installation folder is still there: $(ls "$installed")"
r reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry is still there"

[ $status -eq 0 ] && echo "installer: all checks passed"
exit $status
