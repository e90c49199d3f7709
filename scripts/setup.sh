#!/bin/sh
# Turns a fresh Debian 12 machine (as root) into one that builds and tests everything.
# Idempotent: returns at once when everything is present.
set -e

need=""
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in wine wine32:i386 libwine-dev:i386 g++-mingw-w64-i686-posix mingw-w64-i686-dev \
         mingw-w64-tools cmake make ninja-build googletest libbenchmark-dev libmd-dev \
         clang libclang-rt-14-dev xvfb xauth x11-apps imagemagick fonts-wine python3 \
         fonts-dejavu-core publicsuffix libpsl-dev libidn2-dev nsis; do
    have "$p" || need="$need $p"
done
if [ -z "$need" ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages:$need; run this script as root to install them" >&2
    exit 1
fi
echo "setup: installing$need"
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
# The wine packages' IDL files (oaidl.idl, ocidl.idl and the like) come with libwine-dev:i386:
# mingw-w64 ships no IDL for widl to import.
apt-get install -y -q --no-install-recommends $need
