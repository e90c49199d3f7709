#!/bin/sh
# Builds the Windows deliverables, tests and the Wine prefix into build/win32, and copies
# the deliverables into dist/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw32.cmake" >/dev/null
cmake --build "$root/build/win32" -j "$(nproc)"
cmake --install "$root/build/win32" --prefix "$root/dist" >/dev/null
