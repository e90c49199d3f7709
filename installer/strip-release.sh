#!/bin/sh
# Makes release copies of Windows binaries: each file is copied into OUTDIR with its debug
# sections removed, and its debug information goes to OUTDIR/debug/NAME.debug, linked from
# the binary (.gnu_debuglink) so a debugger finds it for crash analysis.
# Usage: strip-release.sh OBJCOPY STRIP OUTDIR FILE...
set -eu
objcopy="$1"
strip="$2"
out="$3"
shift 3
mkdir -p "$out/debug"
for file in "$@"; do
    name=$(basename "$file")
    debug="$out/debug/$name.debug"
    "$objcopy" --only-keep-debug "$file" "$debug"
    "$strip" --strip-all -o "$out/$name.tmp" "$file"
    # The link names the debug file and carries its checksum.
    (cd "$out/debug" && "$objcopy" --add-gnu-debuglink="$name.debug" "$out/$name.tmp")
    mv -f "$out/$name.tmp" "$out/$name"
done
