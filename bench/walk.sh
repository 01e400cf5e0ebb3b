#!/usr/bin/env bash
# The folder walk's benchmarks on a 50,000-entry tree (bench/make-tree.py, made once into
# corpus-cache/tree-50000), each figure beside its baseline from the same run:
#   - natively, the walk through the readdir stand-in, reading 1, 2, 3, 4 and 8 folders at once,
#     against `find -printf` of the tree (wall time, CPU time beside it), and the
#     bytes per entry of a walked index against a scanned one of the same entries (build/bench);
#   - under Wine, the walk (tools/walktime, build/win) in one process reading 1, 2, 3, 4 and 8
#     folders at once; then the walk as a whole Wine process against `cmd /c dir /s /b` of the same
#     tree, each started with the wineserver already running, best of 3 wall times, and native
#     `find` of the tree for scale.
#   bench/walk.sh [--entries N] [--wine-only | --native-only]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

ENTRIES=50000
PARTS="native wine"
while [ $# -gt 0 ]; do
    case "$1" in
        --entries) ENTRIES="$2"; shift 2 ;;
        --wine-only) PARTS="wine"; shift ;;
        --native-only) PARTS="native"; shift ;;
        *) echo "usage: bench/walk.sh [--entries N] [--wine-only | --native-only]" >&2; exit 2 ;;
    esac
done

TREE="$ROOT/corpus-cache/tree-$ENTRIES"
mkdir -p "$ROOT/corpus-cache"
exec 8>"$TREE.lock"
flock 8
if [ ! -f "$TREE.done" ]; then
    echo "== making the $ENTRIES-entry tree in $TREE"
    rm -rf "$TREE"
    python3 "$ROOT/bench/make-tree.py" "$ENTRIES" "$TREE"
    touch "$TREE.done"
fi
flock -u 8

best_of_3() { # best wall time in seconds of running "$@" with its output to a pipe
    python3 - "$@" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    t = time.monotonic()
    p = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    dt = time.monotonic() - t
    best = dt if best is None else min(best, dt)
print("%.3f %d" % (best, p.stdout.count(b"\n")))
PY
}

if [[ " $PARTS " == *" native "* ]]; then
    need_packages "${NATIVE_PACKAGES[@]}"
    echo "== native: building build/bench"
    configure_build "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DQLXQ_BENCH=ON >/dev/null
    QLXQ_WALK_TREE="$TREE" "$ROOT/build/bench/bench/qlxq_bench" --benchmark_filter=FolderWalk
fi

if [[ " $PARTS " == *" wine "* ]]; then
    need_packages "${WINDOWS_PACKAGES[@]}"
    echo "== Wine: building build/win (folder_walk_time)"
    cmake -S "$ROOT" -B "$ROOT/build/win" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build/win" --target folder_walk_time -j "$JOBS" >/dev/null
    "$ROOT/scripts/wineprefix.sh" >/dev/null
    wine_environment
    unset DISPLAY WAYLAND_DISPLAY
    exec 9>"$WINEPREFIX.lock"
    flock -s 9
    WINTREE="Z:$(echo "$TREE" | tr / '\\')"
    TOOL="$ROOT/build/win/tools/walktime/folder_walk_time.exe"
    wine "$TOOL" "$WINTREE" >/dev/null # starts the wineserver and warms the caches
    echo "in-process walks, best of 3, by folders read at once:"
    for n in 1 2 3 4 8; do echo "  $(wine "$TOOL" "$WINTREE" 3 "$n" | cut -d' ' -f1-3)"; done
    echo "  as the drive's kind calls for: $(wine "$TOOL" "$WINTREE" 3)"
    read -r walk_s walk_lines < <(best_of_3 wine "$TOOL" "$WINTREE")
    read -r dir_s dir_lines < <(best_of_3 wine cmd /c dir /s /b "$WINTREE")
    read -r find_s find_lines < <(best_of_3 find "$TREE" -printf '%P\n')
    python3 - "$walk_s" "$dir_s" "$dir_lines" "$find_s" "$find_lines" <<'PY'
import sys
walk, dirs, dir_lines, find, find_lines = map(float, sys.argv[1:])
print("Wine, whole process, best of 3 (wall time):")
print("  folder walk          %7.3f s" % walk)
print("  cmd /c dir /s /b     %7.3f s  (%d lines)  walk is %.2fx faster (goal: 3x)" % (dirs, dir_lines, dirs / walk))
print("  native find -printf  %7.3f s  (%d lines)  walk under Wine takes %.1fx as long" % (find, find_lines, walk / find))
PY
fi
