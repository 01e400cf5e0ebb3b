#!/usr/bin/env bash
# Builds the program and starts it. On Windows (a MinGW/MSYS shell) it builds and runs the .exe;
# elsewhere it cross-compiles it with MinGW-w64 and runs it under Wine on the desktop's display.
# Installs what it needs on Debian 12 when missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

case "$(uname -s)" in
MINGW* | MSYS* | CYGWIN*)
    cmake -S "$ROOT" -B "$ROOT/build/win" -G "MinGW Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build/win" --target qlxq -j "$JOBS"
    exec "$ROOT/build/win/app/qlxq.exe"
    ;;
esac

if [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
run.sh: there is no display to show the window on (DISPLAY is not set).
  - On a Linux desktop, run it from a terminal of that desktop (or set DISPLAY, e.g. DISPLAY=:0).
  - Without a desktop, start it on a virtual display:  xvfb-run -a scripts/run.sh
    (the window is then invisible; scripts/test.sh drives it and takes screenshots instead).
MSG
    exit 2
fi

need_packages "${WINDOWS_PACKAGES[@]}"
# The program runs in a prefix of its own, apart from the tests' (whose drive T: holds test trees),
# so its drive box offers only the drives a user has: C: (the prefix's drive_c) and Z: (/).
export QLXQ_WINEPREFIX="${QLXQ_WINEPREFIX:-$ROOT/build/wineprefix-app}"
export QLXQ_TEST_DRIVE=0
"$ROOT/scripts/wineprefix.sh" >/dev/null &
prefix_setup=$!
cmake -S "$ROOT" -B "$ROOT/build/win" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build/win" --target qlxq -j "$JOBS"
wait "$prefix_setup"

wine_environment
# A wineserver keeps the display it first saw: the program takes the prefix alone, after any
# running server (of a test run without a display) has ended.
exec 9>"$WINEPREFIX.lock"
flock -x 9
wineserver -w
echo "== starting build/win/app/qlxq.exe under Wine on $DISPLAY (set.ini and the index files go beside it)"
status=0
wine "$ROOT/build/win/app/qlxq.exe" || status=$?
wineserver -w
exit $status
