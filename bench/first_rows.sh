#!/usr/bin/env bash
# From the window's start to the rows of a search for 'report' typed at once, in the real window
# under Wine: with the saved 10,000,000-entry index of C: (read from the window's start), against
# the same start with a saved index of one entry plus a plain read of the large index's two files.
# Best of QLXQ_BENCH_ROUNDS (3) rounds, the three measured alternately.
#   bench/first_rows.sh [--entries N] [--text TEXT]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

ENTRIES=10000000
TEXT="report"
while [ $# -gt 0 ]; do
    case "$1" in
        --entries) ENTRIES="$2"; shift 2 ;;
        --text) TEXT="$2"; shift 2 ;;
        *) echo "usage: bench/first_rows.sh [--entries N] [--text TEXT]" >&2; exit 2 ;;
    esac
done

source "$ROOT/bench/corpus.sh"
window_bench_prepare bench/first_rows.sh "$ENTRIES"
echo "== start to first rows for '$TEXT' over $ENTRIES entries"
QLXQ_BENCH_INDEX="$WIN_INDEX" QLXQ_BENCH_TEXT="$TEXT" \
    "$ROOT/scripts/wine-run.sh" --display "$BUILD/tests/window/window_tests.exe" \
    --gtest_also_run_disabled_tests --gtest_filter='FirstRows.*'
