#!/bin/sh
# Registers Tolbrane.dll in a Wine prefix. Usage: register-tolbrane.sh WINE_RUN DLL
# WINE_RUN runs a Windows program in the prefix (build/win32/wine-run); DLL is a Unix path.
set -eu
run="$1"
dll="Z:$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
"$run" regsvr32 /s "$dll" </dev/null
# The type library is registered for its language, 1033, as on Windows. Wine's type-library
# marshaler, which carries IWhiteList calls between processes, looks only at the
# language-neutral entry (0) of a type library; give it one pointing at the same file so
# calls from other browser processes reach the shared white list under Wine too.
"$run" reg add 'HKCR\TypeLib\{9CCC1E17-1B67-42BB-A583-FF0B65BD0F28}\1.0\0\win32' /ve \
    /t REG_SZ /d "$dll" /f </dev/null >/dev/null
