#!/bin/sh
# Times what the browser helper object adds to a browser window under Wine, with
# browserhost.exe: the same scenario run with Quorvane's helper object and with none,
# interleaved, best of ROUNDS. Not a test; figures under Wine are orders of magnitude.
# Usage: bench/wine_window_timing.sh BUILD_DIR [ENTRIES] [ROUNDS]
#   BUILD_DIR  a Windows build (build/win32) with Quorvane.dll registered by its tests
#   ENTRIES    white list entries written to the prefix's documents folder (default 0)
set -eu
build=$(cd "$1" && pwd)
entries=${2:-0}
rounds=${3:-3}
run="$build/wine-run"
host="Z:$build/bin/browserhost.exe"
dll="Z:$(ls "$build"/bin/Quorvane.dll)"
addon='{725F308F-82FA-4B97-80E6-763C41EA5AEE}'
none='{00000000-0000-0000-0000-000000000001}'
navigations=100
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$run" regsvr32 /s "$dll" </dev/null >/dev/null 2>&1

# The white list in the documents folder, as a user's copy would be.
documents=$(ls -d "$prefix"/drive_c/users/*/Documents | head -n 1)
python3 - "$documents/Tolbrane.qtx" "$entries" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"#qmr\r\r\n")
    for i in range(int(sys.argv[2])):
        f.write(b"www.site%06d.example.com\r\n" % i)
PY

# A page of ten frames and its frames, navigated to alternately.
pages() {
    for p in a b; do
        echo "page http://nav.example/$p"
        i=0
        while [ $i -lt 10 ]; do echo "<iframe src=\"/f$i\"></iframe>"; i=$((i + 1)); done
        echo "end"
    done
    i=0
    while [ $i -lt 10 ]; do printf 'page http://nav.example/f%s\n<p>f</p>\nend\n' $i; i=$((i + 1)); done
}
{
    pages
    echo "registry-delete HKCU\\Software\\Velmondi"
    echo "open-window http://nav.example/a"
    i=0
    while [ $i -lt $navigations ]; do
        [ $((i % 2)) -eq 0 ] && echo "navigate http://nav.example/b" || echo "navigate http://nav.example/a"
        i=$((i + 1))
    done
} >"$work/navigate.scn"
{ pages; echo "registry-delete HKCU\\Software\\Velmondi"; echo "open-window http://nav.example/a"; } >"$work/open.scn"
{ pages; echo "registry-delete HKCU\\Software\\Velmondi"; echo "open-window http://nav.example/a"; echo "close-window without-onquit"; } >"$work/open-noquit.scn"

# Milliseconds of one run of browserhost on a scenario with the given add-on class.
elapsed() {
    start=$(date +%s%N)
    "$run" "$host" --only "$1" "Z:$work/$2" </dev/null >/dev/null 2>&1 || true
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}
min() { tr ' ' '\n' | sort -n | head -n 1; }

nav_on='' nav_off='' open_on='' open_off='' quit_on='' noquit_on=''
r=0
while [ $r -lt "$rounds" ]; do
    nav_on="$nav_on $(elapsed "$addon" navigate.scn)"
    nav_off="$nav_off $(elapsed "$none" navigate.scn)"
    open_on="$open_on $(elapsed "$addon" open.scn)"
    open_off="$open_off $(elapsed "$none" open.scn)"
    quit_on="$quit_on $(elapsed "$addon" open.scn)"
    noquit_on="$noquit_on $(elapsed "$addon" open-noquit.scn)"
    r=$((r + 1))
done
a=$(echo $nav_on | min); b=$(echo $nav_off | min)
echo "white list of $entries entries; best of $rounds interleaved runs"
echo "$navigations navigations of a 10-frame page: with the add-on $a ms, without $b ms:" \
    "$(python3 -c "print(f'{($a - $b) / $navigations:.2f}')") ms per navigation"
a=$(echo $open_on | min); b=$(echo $open_off | min)
echo "one window (create, SetSite, one page, close with OnQuit): with $a ms, without $b ms:" \
    "$((a - b)) ms"
a=$(echo $quit_on | min); b=$(echo $noquit_on | min)
echo "closing with OnQuit against closing without it: $a ms against $b ms: $((a - b)) ms"
