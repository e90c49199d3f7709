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

# The search help program, where the add-on starts it from.
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
install -D -m 755 "$root/dist/Sorvelin.exe" "$prefix/drive_c/Program Files/Quorvane/Sorvelin.exe"
echo
echo "Search help installed at C:\\Program Files\\Quorvane\\Sorvelin.exe in the Wine prefix"
echo
echo "Registering Quorvane.dll (regsvr32) makes the browser load it in every window:"
"$run" regsvr32 /s "Z:$root/dist/Quorvane.dll" </dev/null
# The white list server: the popup blocker asks it, and the options sheet reads and stores it.
sh "$root/scripts/register-tolbrane.sh" "$run" "$root/dist/Tolbrane.dll"
"$run" reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects' /s </dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'

# A browsing session: the browser host with Quorvane.dll as its browser helper object.
echo
echo "A browsing session in the browser host (transcript):"
"$run" "$root/dist/browserhost.exe" --only '{725F308F-82FA-4B97-80E6-763C41EA5AEE}' \
    "Z:$root/browserhost/demo.scn" </dev/null | tr -d '\r'
