// BuildFolderPath for the deepest folder of the corpus once the folder list has been clicked once,
// against one bare pass over the folder list (what each pass of the walk used to cost), and the
// building of the number map that the first click pays for.
#include "search/build_folder_path.h"
#include "search/folder_number_map.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

struct Deepest {
    std::uint64_t number = 0;
    std::size_t depth = 0;
};

Deepest FindDeepest(const Tfileinfos1& dirs) {
    std::unordered_map<std::uint64_t, std::uint64_t> parentOf;
    parentOf.reserve(dirs.size());
    for (std::size_t i = 0; i < dirs.size(); ++i)
        parentOf.emplace(dirs.fileReferenceNumber(i), dirs.parentFileReferenceNumber(i));
    Deepest best;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        std::size_t depth = 0;
        for (auto it = parentOf.find(dirs.fileReferenceNumber(i));
             it != parentOf.end() && depth <= dirs.size(); it = parentOf.find(it->second))
            ++depth;
        if (depth > best.depth) best = {dirs.fileReferenceNumber(i), depth};
    }
    return best;
}

const Deepest& DeepestFolder() {
    static const Deepest d = FindDeepest(bench::ScannedDirs());
    return d;
}

void BM_BuildFolderPathDeepest(benchmark::State& state) {
    const Tfileinfos1& dirs = bench::ScannedDirs();
    const Deepest& d = DeepestFolder();
    std::size_t length = BuildFolderPath(u'C', dirs, d.number).size(); // the first click
    for (auto _ : state)
        length = BuildFolderPath(u'C', dirs, d.number).size();
    const FolderChain chain = WalkFolderChain(dirs, d.number);
    state.SetLabel("depth " + std::to_string(d.depth) + ", " + std::to_string(chain.passes) +
                   " passes, " + std::to_string(length) + " units");
    state.counters["passes"] = double(chain.passes);
}
BENCHMARK(BM_BuildFolderPathDeepest)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The first click on a folder of a new index: the map from numbers to folders is built.
void BM_FolderNumberMapBuild(benchmark::State& state) {
    const Tfileinfos1& dirs = bench::ScannedDirs();
    std::size_t bytes = 0;
    for (auto _ : state) {
        FolderNumberMap map(dirs);
        bytes = map.memoryBytes();
        benchmark::DoNotOptimize(map.find(1, 0));
    }
    state.counters["map_bytes_per_folder"] = double(bytes) / double(dirs.size());
    state.counters["map_megabytes"] = double(bytes) / double(1 << 20);
    state.SetLabel(std::to_string(dirs.size()) + " folders");
}
BENCHMARK(BM_FolderNumberMapBuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Baseline: one pass comparing every folder's number, as each pass of the walk does.
void BM_OnePassOverFolders(benchmark::State& state) {
    const Tfileinfos1& dirs = bench::ScannedDirs();
    const std::uint64_t wanted = ~std::uint64_t(0) - 1;
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t i = 0; i < dirs.size(); ++i)
            hits += dirs.fileReferenceNumber(i) == wanted;
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(std::to_string(dirs.size()) + " folders");
}
BENCHMARK(BM_OnePassOverFolders)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
