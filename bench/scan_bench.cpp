// The bulk scan's delivery from enumeration buffers already in memory into the two lists, and the
// memory the lists take, against copying the same buffers (the least any scan must do).
#include "platform/sim/sim_volume.h"
#include "scan/uMFTSearchFile.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>

namespace {

std::size_t EntryCount() { return bench::ScannedFiles().size() + bench::ScannedDirs().size(); }

// Baseline: the bytes of every buffer copied into one enumeration buffer, as the system's call does.
void BM_CopyBuffersOnly(benchmark::State& state) {
    const auto& buffers = bench::EnumBuffers();
    std::vector<std::uint8_t> target(512000);
    for (auto _ : state) {
        for (const auto& b : buffers) {
            std::memcpy(target.data(), b.data(), b.size());
            benchmark::DoNotOptimize(target.data());
        }
    }
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(EntryCount()) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBuffersOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void ScanOnce(benchmark::State& state, bool touched) {
    auto sim = std::make_shared<sim::SimVolumeState>();
    sim->buffers = bench::EnumBuffers();
    sim::SimVolumeInstall install(u'C', sim);
    if (touched) bench::KeepFreedMemory();
    Tfileinfos1 files, dirs;
    if (touched) MFTEnumFiles(u'C', files, dirs); // warm the allocator's pages
    std::size_t bytes = 0, entries = 0;
    for (auto _ : state) {
        MFTEnumFiles(u'C', files, dirs);
        entries = files.size() + dirs.size();
        bytes = files.memoryBytes() + dirs.memoryBytes();
    }
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(entries) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_entry"] = double(bytes) / double(entries);
    state.counters["entries"] = double(entries);
}

void BM_BulkScan_TouchedMemory(benchmark::State& state) { ScanOnce(state, true); }
BENCHMARK(BM_BulkScan_TouchedMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Fresh memory each time: the lists are freed back to the system between runs.
void BM_BulkScan_FreshMemory(benchmark::State& state) {
    auto sim = std::make_shared<sim::SimVolumeState>();
    sim->buffers = bench::EnumBuffers();
    sim::SimVolumeInstall install(u'C', sim);
    std::size_t entries = 0;
    for (auto _ : state) {
        Tfileinfos1 files, dirs;
        MFTEnumFiles(u'C', files, dirs);
        entries = files.size() + dirs.size();
        state.PauseTiming();
        files.clear();
        dirs.clear();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(entries) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BulkScan_FreshMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reference: the same names held one heap string per entry, the obvious design.
void BM_MemoryOfOneStringPerEntry(benchmark::State& state) {
    const Tfileinfos1& f = bench::ScannedFiles();
    const Tfileinfos1& d = bench::ScannedDirs();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<TFileInfo1> all;
        for (const Tfileinfos1* l : {&f, &d})
            for (std::size_t i = 0; i < l->size(); ++i) all.push_back((*l)[i]);
        bytes = all.capacity() * sizeof(TFileInfo1);
        for (const auto& e : all)
            if (e.strFileName.size() > 7) // beyond the small-string buffer: one heap block
                bytes += ((e.strFileName.size() + 1) * 2 + 16 + 15) / 16 * 16;
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["bytes_per_entry"] = double(bytes) / double(EntryCount());
}
BENCHMARK(BM_MemoryOfOneStringPerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
