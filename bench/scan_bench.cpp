// The bulk scan's delivery from enumeration buffers already in memory into the two lists, and the
// memory the lists take, against copying the same buffers (the least any scan must do).
#include "platform/sim/sim_volume.h"
#include "scan/enum_buffer_walk.h"
#include "scan/uMFTSearchFile.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

namespace {

std::size_t EntryCount() { return bench::ScannedFiles().size() + bench::ScannedDirs().size(); }

// The scan and its baseline run the same number of timed passes, each after one untimed pass.
constexpr int kPasses = 10;

// One pass of the baseline: the bytes of every buffer copied into one enumeration buffer, as the
// system's call does (and as the simulated volume does within every scan).
void CopyEveryBuffer(const std::vector<std::vector<std::uint8_t>>& buffers, std::uint8_t* target) {
    for (const auto& b : buffers) {
        std::memcpy(target, b.data(), b.size());
        benchmark::DoNotOptimize(target);
    }
}

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long MinorFaults() {
    rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// Baseline: copying the buffers only (the least any scan must do).
void BM_CopyBuffersOnly(benchmark::State& state) {
    const auto& buffers = bench::EnumBuffers();
    std::vector<std::uint8_t> target(512000);
    CopyEveryBuffer(buffers, target.data());
    for (auto _ : state) CopyEveryBuffer(buffers, target.data());
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(EntryCount()) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBuffersOnly)->Unit(benchmark::kMillisecond)->Iterations(kPasses);

// Where the scan's time goes: the copy and the walk over each buffer's records, nothing kept.
void BM_CopyAndWalkOnly(benchmark::State& state) {
    const auto& buffers = bench::EnumBuffers();
    std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[scan::kEnumBufferSize / 8]());
    auto* target = reinterpret_cast<std::uint8_t*>(storage.get());
    std::size_t records = 0, units = 0;
    auto pass = [&] {
        records = 0;
        for (const auto& b : buffers) {
            std::memcpy(target, b.data(), b.size());
            records += scan::WalkEnumBuffer(target, b.size(), [&](const scan::UsnEntry& e) {
                units += e.nameUnits;
            });
        }
    };
    pass();
    for (auto _ : state) pass();
    benchmark::DoNotOptimize(units);
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(records) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyAndWalkOnly)->Unit(benchmark::kMillisecond)->Iterations(kPasses);

// The bulk scan into lists whose memory was touched by the scan before. Between two scans, with
// the timer stopped, the baseline's copy runs once more and is timed on its own clock: the two
// figures then come from the same minutes of a shared machine, and their ratio is the one to trust.
void BM_BulkScan_TouchedMemory(benchmark::State& state) {
    sim::SimVolumeInstall install(u'C', bench::CorpusVolume());
    const auto& buffers = bench::EnumBuffers();
    std::vector<std::uint8_t> target(512000);
    bench::KeepFreedMemory();
    Tfileinfos1 files, dirs;
    MFTEnumFiles(u'C', files, dirs); // touch the lists' memory once
    CopyEveryBuffer(buffers, target.data());
    double copySeconds = 0;
    std::size_t bytes = 0, entries = 0;
    const long faultsBefore = MinorFaults();
    for (auto _ : state) {
        state.PauseTiming();
        // The first copy also writes back what the scan left dirty in the cache; time the second.
        CopyEveryBuffer(buffers, target.data());
        const double t = ThreadSeconds();
        CopyEveryBuffer(buffers, target.data());
        copySeconds += ThreadSeconds() - t;
        state.ResumeTiming();
        MFTEnumFiles(u'C', files, dirs);
        entries = files.size() + dirs.size();
        bytes = files.memoryBytes() + dirs.memoryBytes();
    }
    state.counters["ns_per_entry"] = benchmark::Counter(
        double(entries) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Pages the system had to supply during the timed part (the copies included): touched memory
    // means close to none.
    state.counters["faults_per_scan"] = double(MinorFaults() - faultsBefore) / double(state.iterations());
    state.counters["copy_ns_per_entry"] = copySeconds * 1e9 / (double(entries) * state.iterations());
    state.counters["bytes_per_entry"] = double(bytes) / double(entries);
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_BulkScan_TouchedMemory)->Unit(benchmark::kMillisecond)->Iterations(kPasses);

// Fresh memory each time: the lists are freed back to the system between runs.
void BM_BulkScan_FreshMemory(benchmark::State& state) {
    sim::SimVolumeInstall install(u'C', bench::CorpusVolume());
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
