#!/bin/sh
# Creates and tunes the private Wine prefix that tests and the demo run in.
# Usage: wine-prefix.sh WINE_RUN STAMP
set -e
run="$1"
stamp="$2"
rm -f "$stamp"
# Take the prefix and environment from the generated wrapper, without its persistent server:
# this script ends by waiting for the server to write the registry and exit.
eval "$(grep -E '^export (WINEPREFIX|WINEARCH|WINEDEBUG|WINEDLLOVERRIDES)=' "$run")"
unset DISPLAY
prefix="$WINEPREFIX"
wineserver -k 2>/dev/null || true
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    wine wineboot -i </dev/null >/dev/null 2>&1 || true
fi
reg() { wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
# No crash dialog: a crash under X would otherwise wait forever.
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
# Unmanaged, undecorated windows: without a window manager each managed window waits.
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N
# No audio device: sound calls return at once.
reg 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d ""
# Binding the white list file by name: Windows finds its class through the "#qmr" signature
# pattern that Tolbrane.dll registers under FileType, but Wine's GetClassFile ignores those
# patterns and looks only at the extension. Map ".qtx" to the white list's ProgID so a bind
# reaches the same class under Wine; Tolbrane's own registration stays as Windows needs it.
reg 'HKCR\.qtx' /ve /t REG_SZ /d Zandrel.VavurErivudi.WhiteList
wineserver -w
# Documents, Desktop and the like are symlinks to $HOME in a new prefix: make them real
# folders so nothing a test writes ever lands in the home directory.
for d in "$prefix"/drive_c/users/*/*; do
    if [ -L "$d" ]; then
        rm -f "$d"
        mkdir -p "$d"
    fi
done
touch "$stamp"
