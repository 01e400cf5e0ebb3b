#!/usr/bin/env bash
# The result list with a million matches, in the real window under Wine: the time from the click
# of the search button to the count and the first rows, for a search that loads the saved index and
# for a second one on the index in memory, next to the same rows inserted one by one (measured on
# a part of them and extrapolated; the script says how many).
#   bench/million_rows.sh [--entries N] [--text TEXT] [--one-by-one ROWS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

ENTRIES=1000000
TEXT="."
ONE_BY_ONE=50000
while [ $# -gt 0 ]; do
    case "$1" in
        --entries) ENTRIES="$2"; shift 2 ;;
        --text) TEXT="$2"; shift 2 ;;
        --one-by-one) ONE_BY_ONE="$2"; shift 2 ;;
        *) echo "usage: bench/million_rows.sh [--entries N] [--text TEXT] [--one-by-one ROWS]" >&2; exit 2 ;;
    esac
done

source "$ROOT/bench/corpus.sh"
window_bench_prepare bench/million_rows.sh "$ENTRIES"
echo "== searching '$TEXT' over $ENTRIES entries"
QLXQ_BENCH_INDEX="$WIN_INDEX" QLXQ_BENCH_TEXT="$TEXT" QLXQ_BENCH_ONE_BY_ONE="$ONE_BY_ONE" \
    "$ROOT/scripts/wine-run.sh" --display "$BUILD/tests/window/window_tests.exe" \
    --gtest_also_run_disabled_tests --gtest_filter='MillionRows.*'
