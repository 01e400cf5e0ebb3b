#!/usr/bin/env bash
# Runs every benchmark on the synthetic 10,000,000-entry volume (generated once into
# corpus-cache/, about two minutes and 1.4 GB of memory) and prints each figure next to the
# baseline measured in the same run.
#   bench/run.sh [--entries N] [--filter REGEX]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

ENTRIES=10000000
FILTER="."
while [ $# -gt 0 ]; do
    case "$1" in
        --entries) ENTRIES="$2"; shift 2 ;;
        --filter) FILTER="$2"; shift 2 ;;
        *) echo "usage: bench/run.sh [--entries N] [--filter REGEX]" >&2; exit 2 ;;
    esac
done

need_packages "${NATIVE_PACKAGES[@]}"
source "$ROOT/bench/corpus.sh"
bench_corpus bench/run.sh "$ENTRIES"

echo "== building the benchmarks (build/bench)"
configure_build "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DQLXQ_BENCH=ON >/dev/null

OUT="$ROOT/build/bench/results.json"
cd "$ROOT"
QLXQ_CORPUS="$CORPUS" "$ROOT/build/bench/bench/qlxq_bench" --benchmark_filter="$FILTER" \
    --benchmark_out="$OUT" --benchmark_out_format=json --benchmark_format=console

# grep over the bare names, in the page cache, output to a pipe (grep stops early on /dev/null).
GREP_JSON="$ROOT/build/bench/grep.json"
python3 - "$CORPUS/names-only.txt" "$GREP_JSON" <<'PY'
import json, resource, subprocess, sys
names, out = sys.argv[1], sys.argv[2]
open(names, 'rb').read()  # into the page cache
res = {}
# CPU time (user + system) of grep, as the benchmarks report CPU time: wall time on a shared,
# loaded machine would flatter the comparison.
def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
for q in ["report", "TXT", "zzzq", "a", ".dll", "文件"]:
    best = None
    for _ in range(3):
        t = cpu()
        p = subprocess.run(["grep", "-F", "-c", "--", q, names], stdout=subprocess.PIPE)
        dt = cpu() - t
        best = dt if best is None else min(best, dt)
    res[q] = {"seconds": best, "count": int(p.stdout or b"0")}
json.dump(res, open(out, "w"))
PY

python3 "$ROOT/bench/report.py" "$OUT" "$GREP_JSON" "$CORPUS/manifest.json"
