// SearchNames over the corpus index, counting with an action that does nothing, against
// - the obvious search over one heap string per entry,
// - a flat UTF-16 array of every name (two bytes a unit, twice our store) searched with an AVX2
//   test of the first and last code unit, on one core,
// - one read of the whole name store (the memory-read floor).
// grep -F -c over the same names is timed by run.sh.
#include "search/search_names.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <immintrin.h>
#include <vector>

namespace {

const char16_t* const kQueries[] = {u"report", u"TXT", u"zzzq", u"a", u".dll", u"文件"};

std::size_t EntryCount() { return bench::ScannedFiles().size() + bench::ScannedDirs().size(); }

void PerEntry(benchmark::State& state, std::size_t entries) {
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(entries) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunSearch(benchmark::State& state, const SearchTuning& tuning) {
    const std::u16string text = kQueries[state.range(0)];
    const Tfileinfos1& files = bench::ScannedFiles();
    const Tfileinfos1& dirs = bench::ScannedDirs();
    bench::KeepFreedMemory();
    // One search before the clock runs: the first one in a process takes its result memory fresh
    // from the system, and this machine's first touch of a page costs some 20 us (a search for
    // 'a' took 1.1 s instead of 0.18 s). The program reuses that memory from one search to the
    // next, as every timed iteration here does.
    {
        Tfileinfos1 warmUp;
        SearchNames(text, files, dirs, true, warmUp, [](const NameView&) {}, tuning);
    }
    std::size_t matches = 0;
    for (auto _ : state) {
        Tfileinfos1 results;
        SearchNames(text, files, dirs, true, results, [](const NameView&) {}, tuning);
        matches = results.size();
    }
    state.SetLabel(std::to_string(matches) + " matches");
    PerEntry(state, EntryCount());
}

// One core, the fastest loop this processor runs. CPU time.
void BM_SearchNames(benchmark::State& state) {
    SearchTuning t = DefaultSearchTuning();
    t.threads = 1;
    RunSearch(state, t);
}
BENCHMARK(BM_SearchNames)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// As the program runs it: both cores. Wall time, since the second thread's CPU time is not the
// calling thread's.
void BM_SearchNamesTwoThreads(benchmark::State& state) { RunSearch(state, DefaultSearchTuning()); }
BENCHMARK(BM_SearchNamesTwoThreads)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The older loops, one core, for the record.
void BM_SearchNamesSse2(benchmark::State& state) {
    RunSearch(state, SearchTuning{search::Kernel::Sse2, 1, 0});
}
BENCHMARK(BM_SearchNamesSse2)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
    PerEntry(state, all.size());
}
BENCHMARK(BM_SearchOneStringPerEntry)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Baseline: every name as UTF-16, back to back, each followed by a 0 unit.
const std::vector<char16_t>& FlatNames() {
    static const std::vector<char16_t> flat = [] {
        std::vector<char16_t> v;
        for (const Tfileinfos1* l : {&bench::ScannedFiles(), &bench::ScannedDirs()})
            for (std::size_t i = 0; i < l->size(); ++i) {
                const NameView n = l->name(i);
                for (std::size_t k = 0; k < n.size(); ++k) v.push_back(n[k]);
                v.push_back(0);
            }
        v.resize(v.size() + 64, 0);
        return v;
    }();
    return flat;
}

// Counts the names holding `text`: first and last units 16 at a time, then the whole text, then
// on to the next name.
__attribute__((target("avx2"))) std::size_t CountFlatAvx2(const std::vector<char16_t>& flat,
                                                         std::u16string_view text) {
    const std::size_t m = text.size();
    const std::size_t end = flat.size() - 64 - m + 1;
    const char16_t* d = flat.data();
    const __m256i f = _mm256_set1_epi16(std::int16_t(text[0]));
    const __m256i l = _mm256_set1_epi16(std::int16_t(text[m - 1]));
    std::size_t count = 0;
    std::size_t q = 0;
    while (q < end) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + q + m - 1));
        std::uint32_t mask = std::uint32_t(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(x, f), _mm256_cmpeq_epi16(y, l))));
        std::size_t next = q + 16;
        while (mask) {
            const std::size_t p = q + std::size_t(__builtin_ctz(mask)) / 2;
            if (p >= end) break;
            if (std::memcmp(d + p, text.data(), 2 * m) == 0) {
                ++count;
                std::size_t e = p + m;
                while (d[e] != 0) ++e;
                if (e + 1 >= q + 16) {
                    next = e + 1;
                    break;
                }
                mask &= ~0u << (2 * (e + 1 - q));
                continue;
            }
            mask &= mask - 1;
            mask &= mask - 1;
        }
        q = next;
    }
    return count;
}

void BM_FlatUtf16Avx2(benchmark::State& state) {
    if (!search::KernelRuns(search::Kernel::Avx2)) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const std::u16string text = kQueries[state.range(0)];
    const auto& flat = FlatNames();
    std::size_t matches = 0;
    for (auto _ : state) benchmark::DoNotOptimize(matches = CountFlatAvx2(flat, text));
    state.SetLabel(std::to_string(matches) + " matches");
    PerEntry(state, EntryCount());
}
BENCHMARK(BM_FlatUtf16Avx2)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The per-match floor: the matches of a text, found beforehand, copied into a result list with
// the action run after each, as the search settles them, and nothing searched. Each match's
// record is asked for 32 matches ahead and its name 8 ahead (once the record that says where the
// name is has come), the best a copy of known matches can do here. Set against the flat
// baseline's whole search, it tells how much of that time copying the matches alone takes.
void BM_CopyKnownMatches(benchmark::State& state) {
    const std::u16string text = kQueries[state.range(0)];
    struct Match {
        const Tfileinfos1* list;
        std::size_t element;
    };
    std::vector<Match> matches;
    for (const Tfileinfos1* l : {&bench::ScannedFiles(), &bench::ScannedDirs()})
        for (std::size_t i = 0; i < l->size(); ++i)
            if (NameContains(l->name(i), text)) matches.push_back({l, i});
    const MatchAction action = [](const NameView&) {};
    constexpr std::size_t kRecordAhead = 32, kNameAhead = 8;
    auto copyAll = [&](Tfileinfos1& results) {
        const std::size_t n = matches.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (k + kRecordAhead < n) matches[k + kRecordAhead].list->prefetch(matches[k + kRecordAhead].element);
            if (k + kNameAhead < n)
                __builtin_prefetch(matches[k + kNameAhead].list->name(matches[k + kNameAhead].element).bytes());
            results.appendCopy(*matches[k].list, matches[k].element);
            action(matches[k].list->name(matches[k].element));
        }
    };
    bench::KeepFreedMemory();
    {
        Tfileinfos1 warmUp; // fresh result memory is first touched here, as in RunSearch
        copyAll(warmUp);
    }
    for (auto _ : state) {
        Tfileinfos1 results;
        copyAll(results);
        benchmark::DoNotOptimize(results.size());
    }
    state.SetLabel(std::to_string(matches.size()) + " matches");
    PerEntry(state, EntryCount());
}
BENCHMARK(BM_CopyKnownMatches)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The floor: every byte of both name stores read once, 32 at a time, on one core.
__attribute__((target("avx2"))) std::uint64_t ReadStoreAvx2(const Tfileinfos1& list) {
    __m256i acc = _mm256_setzero_si256();
    for (std::size_t c = 0; c < list.chunkCount(); ++c) {
        const Tfileinfos1::Chunk ch = list.chunk(c);
        for (std::size_t q = 0; q + 32 <= ch.used; q += 32)
            acc = _mm256_or_si256(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ch.data + q)));
    }
    return std::uint64_t(_mm256_extract_epi64(acc, 0) | _mm256_extract_epi64(acc, 3));
}

void BM_ReadNameStore(benchmark::State& state) {
    if (!search::KernelRuns(search::Kernel::Avx2)) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    std::size_t bytes = 0;
    for (const Tfileinfos1* l : {&bench::ScannedFiles(), &bench::ScannedDirs()})
        for (std::size_t c = 0; c < l->chunkCount(); ++c) bytes += l->chunk(c).used;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadStoreAvx2(bench::ScannedFiles()));
        benchmark::DoNotOptimize(ReadStoreAvx2(bench::ScannedDirs()));
    }
    state.SetLabel(std::to_string(bytes >> 20) + " MiB");
    PerEntry(state, EntryCount());
}
BENCHMARK(BM_ReadNameStore)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
