#!/usr/bin/env bash
# Runs a Windows program under the build's own Wine prefix, creating the prefix when needed, and
# exits with the program's exit code. ctest uses it for every .exe of the Windows build.
#   scripts/wine-run.sh prog.exe [args...]            # no display: console programs, unit tests
#   scripts/wine-run.sh --display prog.exe [args...]  # on a fresh virtual display (xvfb-run)
# QLXQ_WINE_DISPLAY=1 has the same effect as --display.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

display="${QLXQ_WINE_DISPLAY:-0}"
if [ "${1:-}" = "--display" ]; then
    display=1
    shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--display] program.exe [args...]" >&2; exit 2; }

"$ROOT/scripts/wineprefix.sh" >/dev/null
wine_environment

# A wineserver keeps the display of the first program it started, so runs with and without a
# display must not share one server. Runs without a display share the server (later starts are
# then fast); a run with a display takes the prefix alone, waits for the running server to end,
# and ends its own server before its virtual display goes away.
exec 9>"$WINEPREFIX.lock"
if [ "$display" = 1 ]; then
    flock -x 9
    wineserver -w
    status=0
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash -c 'wine "$@"; s=$?; wineserver -w; exit $s' wine-run "$@" || status=$?
    exit $status
else
    flock -s 9
    unset DISPLAY WAYLAND_DISPLAY
    exec wine "$@"
fi
