// SearchNames over the corpus index, counting with an action that does nothing, against the
// obvious search over one heap string per entry.
#include "search/search_names.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

namespace {

const char16_t* const kQueries[] = {u"report", u"TXT", u"zzzq", u"a", u".dll", u"文件"};

void BM_SearchNames(benchmark::State& state) {
    const std::u16string text = kQueries[state.range(0)];
    const Tfileinfos1& files = bench::ScannedFiles();
    const Tfileinfos1& dirs = bench::ScannedDirs();
    bench::KeepFreedMemory();
    std::size_t matches = 0;
    for (auto _ : state) {
        Tfileinfos1 results;
        SearchNames(text, files, dirs, true, results, [](const NameView&) {});
        matches = results.size();
    }
    std::size_t entries = files.size() + dirs.size();
    state.SetLabel(std::to_string(matches) + " matches");
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(entries) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchNames)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Baseline: std::vector<std::u16string> and u16string::find, results as a vector of copies.
void BM_SearchOneStringPerEntry(benchmark::State& state) {
    static const std::vector<TFileInfo1> all = [] {
        std::vector<TFileInfo1> v;
        for (const Tfileinfos1* l : {&bench::ScannedFiles(), &bench::ScannedDirs()})
            for (std::size_t i = 0; i < l->size(); ++i) v.push_back((*l)[i]);
        return v;
    }();
    const std::u16string text = kQueries[state.range(0)];
    std::size_t matches = 0;
    for (auto _ : state) {
        std::vector<TFileInfo1> results;
        for (const auto& e : all)
            if (e.strFileName.find(text) != std::u16string::npos) results.push_back(e);
        matches = results.size();
    }
    state.SetLabel(std::to_string(matches) + " matches");
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(all.size()) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchOneStringPerEntry)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
