#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/*_fuzz.cpp) with clang and libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz, then runs each for a fixed time, starting from its
# seeds in tests/fixtures/fuzz/<target>/.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]     (default 60 s, every target)
#
# A finding stops its target, leaves the input as build/fuzz/<target>-crash-* (or -leak-, -timeout-,
# -oom-) and makes the script fail once every target has run. The inputs a run found interesting
# stay in build/fuzz/corpus/<target>/ for the next run; the fixtures are never written.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

seconds="${1:-60}"
shift || true
need_packages clang libclang-rt-14-dev cmake make

build="$ROOT/build/fuzz"
CXX=clang++ cmake -S "$ROOT/tests/fuzz" -B "$build" -G "Unix Makefiles" >/dev/null
cmake --build "$build" -j "$JOBS"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$build"/*_fuzz; do targets+=("$(basename "$exe" _fuzz)"); done
fi

failed=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    log="$build/$target.log"
    mkdir -p "$corpus"
    echo "== fuzzing $target for ${seconds}s"
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/$target-" \
        "$corpus" "$ROOT/tests/fixtures/fuzz/$target" >"$log" 2>&1; then
        grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$log" | sed 's/^/   /'
    else
        failed+=("$target")
        tail -n 60 "$log"
        echo "== $target FAILED; input: $(ls "$build/$target"-* 2>/dev/null | tr '\n' ' ')"
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "== fuzzing found faults in: ${failed[*]}"
    exit 1
fi
echo "== fuzzing: no findings"
