#!/usr/bin/env bash
# Builds everything and runs every test suite. Installs what it needs on Debian 12 when missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

need_packages "${NATIVE_PACKAGES[@]}"

echo "== native build and unit tests"
configure_build "$ROOT/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$ROOT/build/native" --output-on-failure -j "$JOBS"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_build "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DQLXQ_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$ROOT/build/asan" --output-on-failure -j "$JOBS"

# ---- The Windows build: cross-compiled with MinGW-w64, its tests run under Wine ----------------
need_packages "${WINDOWS_PACKAGES[@]}"

echo "== Windows build (MinGW-w64) and unit tests under Wine"
# The prefix is created (once) while the cross build compiles.
"$ROOT/scripts/wineprefix.sh" >/dev/null &
prefix_setup=$!
configure_build "$ROOT/build/win" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
wait "$prefix_setup"
ctest --test-dir "$ROOT/build/win" --output-on-failure -j "$JOBS" -E '^window_tests'

echo "== window tests: the program's window under Wine on a virtual display (96 and 144 DPI)"
ctest --test-dir "$ROOT/build/win" --output-on-failure -R '^window_tests'
echo "   screenshots after a search: $ROOT/build/win/screenshots/window-96dpi.png, window-144dpi.png"

echo "== fuzz targets, ${QLXQ_FUZZ_SECONDS:-60} s each (a finding's input stays in build/fuzz/)"
"$ROOT/scripts/fuzz.sh" "${QLXQ_FUZZ_SECONDS:-60}"

echo "== all tests passed"
