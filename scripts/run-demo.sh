#!/bin/sh
# Builds the Windows deliverables into dist/ and runs the main job under Wine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build-win32.sh"
run="$root/build/win32/wine-run"
trap 'WINEPREFIX=$(sed -n "s/^export WINEPREFIX=\"\(.*\)\"$/\1/p" "$run") wineserver -k 2>/dev/null || true' EXIT

echo "Deliverables in dist/:"
ls -l "$root/dist"
echo
echo "Site passwords for the personal password 'correct horse battery staple':"
for site in https://login.shop.example.com/account mail.example.com www.example.org; do
    for type in 1 2 3 4; do
        pw=$(printf 'correct horse battery staple\n' | "$run" "$root/dist/qvpass.exe" --type $type "$site" | tr -d '\r')
        printf '  %-42s type %s  %s\n' "$site" "$type" "$pw"
    done
done

echo
echo "A base site name that unrelated sites share (shop.example.co.uk gives co.uk): qvpass"
echo "prints the add-on's password and warns; the dialog starts such a new site on its full name."
printf 'correct horse battery staple\n' | "$run" "$root/dist/qvpass.exe" shop.example.co.uk 2>&1 | tr -d '\r' | sed 's/^/  /'

# The setup program, silently: files into C:\Program Files\Quorvane, both libraries
# registered, an entry in Add/Remove Programs.
echo
echo "Installing with the setup program (QuorvaneProSetup.exe /S):"
"$run" "Z:$root/dist/QuorvaneProSetup.exe" /S </dev/null
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
ls -l "$prefix/drive_c/Program Files/Quorvane" | sed '1d; s/^/  /'
"$run" reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane Pro' </dev/null |
    tr -d '\r' | sed '/^$/d; s/^/  /'
echo
echo "Registration makes the browser load Quorvane.dll in every window:"
"$run" reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects' /s </dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'

# A browsing session: the browser host with Quorvane.dll as its browser helper object.
echo
echo "A browsing session in the browser host (transcript):"
# The session's own verdict is the demo's exit status (a pipe would hide it).
transcript="$root/build/demo-transcript.txt"
status=0
"$run" "$root/dist/browserhost.exe" --only '{725F308F-82FA-4B97-80E6-763C41EA5AEE}' \
    "Z:$root/browserhost/demo.scn" </dev/null >"$transcript" || status=$?
tr -d '\r' <"$transcript"
exit "$status"
