# Sourced by the benchmark scripts: the synthetic volume of a given size, generated once into
# corpus-cache/ (about two minutes and 1.4 GB of memory for 10,000,000 entries), and for those that
# run in the real window under Wine, the window tests built. ROOT is the repository.

# bench_corpus SCRIPT ENTRIES: sets CORPUS, the folder of the volume's files (enumeration
# buffers, Cf.db and Cp.db, name lists, manifest.json); SCRIPT names the caller in messages.
bench_corpus() {
    local script="$1" entries="$2" name generator
    generator="${QLXQ_CORPUS_TOOL:-$ROOT/../shared/corpus/make-volume}"
    [ -f "$generator" ] || { echo "$script: no corpus generator at $generator (set QLXQ_CORPUS_TOOL)" >&2; exit 1; }
    case "$entries" in 1000000) name=1m ;; 10000000) name=10m ;; *) name="$entries" ;; esac
    CORPUS="$ROOT/corpus-cache/$name"
    mkdir -p "$ROOT/corpus-cache"
    # One generator at a time: the lock is held while the folder is being written, and the
    # manifest is its last file.
    exec 9>"$CORPUS.lock"
    flock 9
    if [ ! -f "$CORPUS/manifest.json" ]; then
        echo "== generating the $entries-entry corpus into $CORPUS"
        rm -rf "$CORPUS"
        python3 "$generator" -n "$entries" "$CORPUS" >/dev/null
    fi
    flock -u 9
}

# window_bench_prepare SCRIPT ENTRIES: bench_corpus, then sets WIN_INDEX (the corpus folder as
# Wine names it) and BUILD (the Windows build holding window_tests.exe, built).
window_bench_prepare() {
    bench_corpus "$1" "$2"
    BUILD="${QLXQ_BUILD:-$ROOT/build/win}"
    echo "== building the window tests ($BUILD)"
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
    cmake --build "$BUILD" -j2 --target window_tests >/dev/null
    # Wine sees this machine's root as Z:.
    WIN_INDEX="Z:$(echo "$CORPUS" | tr / '\\')"
}
