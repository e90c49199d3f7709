#!/bin/sh
# Runs every test: the portable core natively (sanitizers, fuzzers) and the Windows
# binaries under Wine. Exits non-zero on any failure. Works on a fresh Debian 12 machine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

cleanup() {
    for run in "$root/build/win32/wine-run"; do
        [ -x "$run" ] || continue
        prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$run")
        WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
        display=$(sed -n 's/^export DISPLAY=":\(.*\)"$/\1/p' "$run")
        [ -n "$display" ] && pkill -f "Xvfb :$display " 2>/dev/null || true
    done
}
trap cleanup EXIT

echo "== native build and tests"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/native" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_FUZZ=ON >/dev/null
cmake --build "$root/build/native" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build/native" -j "$jobs" --output-on-failure

echo "== Windows build and tests under Wine"
"$root/scripts/build-win32.sh"
# Start the prefix's wineserver and services once before tests run in parallel: the first
# programs of a cold prefix otherwise race its start-up and can hang at exit.
"$root/build/win32/wine-run" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
# Wine waits on an inherited standard input that never closes: give tests none. Under heavy
# load a Wine program now and then hangs while it starts or exits, before or after its test
# ran: a test that times out runs once more; a test that fails is never run again.
ctest --test-dir "$root/build/win32" -j "$jobs" --output-on-failure --repeat after-timeout:2 </dev/null
