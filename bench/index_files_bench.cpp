// Loading and saving the corpus index (its Cf.db and Cp.db) against a raw read and a raw write of
// the same bytes through the same file layer, in blocks of the same size. A save flushes each file
// to the disk before it renames it; its baseline is the raw write with the same flush, and the
// raw write without it shows what the flush costs apart.
#include "mainwindow/ansi_names.h"
#include "mainwindow/byte_checksum.h"
#include "mainwindow/index_files.h"
#include "mainwindow/index_position.h"
#include "mainwindow/index_record_encoder.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlockRecords = 4096; // as the save writes them
constexpr std::size_t kBlock = kBlockRecords * kIndexRecordSize;

std::u16string Windows(const fs::path& p) {
    std::u16string s = fs::absolute(p).u16string();
    for (auto& c : s)
        if (c == u'/') c = u'\\';
    return s;
}

std::u16string CorpusFile(const char* name) {
    return Windows(fs::path(bench::CorpusDir()) / name);
}

std::size_t Records(const std::u16string& path) {
    platform::File f;
    std::uint64_t size = 0;
    if (f.open(path, platform::OpenMode::OpenExisting, platform::Sharing::ReadWriteDelete) != 0 ||
        f.size(size) != 0)
        return 0;
    return std::size_t(size / kIndexRecordSize);
}

void PerRecord(benchmark::State& state, std::size_t records) {
    state.counters["ns_per_record"] =
        benchmark::Counter(double(records) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(std::int64_t(records * kIndexRecordSize) * state.iterations());
    state.counters["records"] = double(records);
}

// A folder for the written files, removed at the end.
struct OutFolder {
    fs::path host = fs::temp_directory_path() / ("qlxq-bench-" + std::to_string(::getpid()));
    OutFolder() { fs::create_directories(host); }
    ~OutFolder() { fs::remove_all(host); }
    std::u16string file(const char* name) const { return Windows(host / name); }
};

// The position file the program's own save puts beside the corpus's pair (the generator writes
// none), so that a load checks the pair's binding as it does after every save of the program.
void BindCorpusPair() {
    static const bool done = [] {
        IndexPosition position;
        position.drive = u'C';
        position.origin.build = IndexBuild::Scanned;
        IndexFileBinding* bindings[] = {&position.files, &position.folders};
        const char* names[] = {"Cf.db", "Cp.db"};
        for (int k = 0; k < 2; ++k) {
            platform::File f;
            f.open(CorpusFile(names[k]), platform::OpenMode::OpenExisting,
                   platform::Sharing::ReadWriteDelete);
            std::vector<std::uint8_t> block(kBlock);
            ByteChecksum sum;
            std::uint32_t got = 0;
            do {
                f.read(block.data(), std::uint32_t(block.size()), got);
                sum.add(block.data(), got);
            } while (got == block.size());
            *bindings[k] = {sum.length(), sum.value()};
        }
        const auto bytes = EncodeIndexPosition(position);
        platform::File out;
        out.open(CorpusFile("Cs.db"), platform::OpenMode::CreateAlways, platform::Sharing::Read);
        std::uint32_t done = 0;
        out.write(bytes.data(), std::uint32_t(bytes.size()), done);
        return out.close() == 0;
    }();
    (void)done;
}

std::u16string CorpusFolder() {
    return Windows(fs::path(bench::CorpusDir())) + u"\\";
}

// loaddt's work on the corpus pair: both files and the position file that binds them.
void LoadCorpus(Tfileinfos1& fileList, Tfileinfos1& dirList) {
    platform::SetAnsiCodePageForTests(1252); // as the other figures take the names
    IndexOrigin origin;
    if (LoadIndex(CorpusFolder(), u'C', fileList, dirList, origin) != IndexLoad::Loaded)
        std::abort(); // the binding was not met: nothing to measure
}

// range(0): 1 = memory already touched (freed memory stays in the process and is reused);
// 0 = fresh memory (everything freed goes back to the system before each load).
// A load uses a second thread (the lists' chunks are made ready on it), so its figure is the wall
// time, which is what the window waits for, as is the raw read's it is compared with; the CPU time
// of the whole process, both threads, is kept beside it (cpu_ns_per_record).
void BM_LoadIndex(benchmark::State& state) {
    BindCorpusPair();
    const bool touched = state.range(0) == 1;
    Tfileinfos1 fileList, dirList;
    if (touched) {
        // Two loads first: a load builds its lists while the old ones still exist, so the
        // memory of two indexes is in the process once the second has replaced the first.
        bench::KeepFreedMemory();
        for (int warm = 0; warm < 2; ++warm)
            LoadCorpus(fileList, dirList);
    }
    for (auto _ : state) {
        if (!touched) {
            state.PauseTiming();
            fileList = Tfileinfos1();
            dirList = Tfileinfos1();
            malloc_trim(0);
            state.ResumeTiming();
        }
        LoadCorpus(fileList, dirList);
    }
    state.SetLabel(touched ? "touched memory" : "fresh memory");
    PerRecord(state, fileList.size() + dirList.size());
}
BENCHMARK(BM_LoadIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)
    ->MeasureProcessCPUTime()->UseRealTime();

// Baseline: the same bytes read through the same file layer into one block buffer.
void BM_RawReadIndex(benchmark::State& state) {
    const std::u16string paths[] = {CorpusFile("Cf.db"), CorpusFile("Cp.db")};
    std::vector<std::uint8_t> block(kBlock);
    std::uint64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& path : paths) {
            platform::File f;
            f.open(path, platform::OpenMode::OpenExisting, platform::Sharing::ReadWriteDelete);
            std::uint32_t got = 0;
            do {
                f.read(block.data(), std::uint32_t(block.size()), got);
                total += got;
                benchmark::DoNotOptimize(block.data());
            } while (got == block.size());
            f.close();
        }
    }
    PerRecord(state, std::size_t(total / kIndexRecordSize));
}
BENCHMARK(BM_RawReadIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0)
    ->MeasureProcessCPUTime()->UseRealTime();

// Saves and raw writes run a fixed number of timed iterations after one untimed one: every timed
// iteration then replaces a file of the same size that the one before wrote (the save by renaming
// over it, the raw write by emptying it as it opens it), so both sides meet the page cache in the
// same state. Ten iterations keep the figure steady; a minimum time gave a save two or three.
constexpr int kWriteIterations = 10;

// The lists as a scan builds them (full names, some wide), saved as savedt saves them: each file
// written to a temporary file, flushed, closed and renamed over the index file.
void BM_SaveIndex(benchmark::State& state) {
    const Tfileinfos1& files = bench::ScannedFiles();
    const Tfileinfos1& dirs = bench::ScannedDirs();
    bench::KeepFreedMemory();
    OutFolder out;
    SaveIndexFile(out.file("Cf.db"), files, 1252);
    SaveIndexFile(out.file("Cp.db"), dirs, 1252);
    for (auto _ : state) {
        SaveIndexFile(out.file("Cf.db"), files, 1252);
        SaveIndexFile(out.file("Cp.db"), dirs, 1252);
    }
    PerRecord(state, files.size() + dirs.size());
}
BENCHMARK(BM_SaveIndex)->Unit(benchmark::kMillisecond)->Iterations(kWriteIterations);

// The save's own work apart from the file: the records made into one block, over and over, as the
// save makes them before each write.
void BM_EncodeIndexRecords(benchmark::State& state) {
    const Tfileinfos1* lists[] = {&bench::ScannedFiles(), &bench::ScannedDirs()};
    const AnsiNames names(1252);
    std::vector<std::uint8_t> block(kBlock);
    for (auto _ : state) {
        for (const Tfileinfos1* list : lists) {
            for (std::size_t first = 0; first < list->size(); first += kBlockRecords) {
                const std::size_t count = std::min(kBlockRecords, list->size() - first);
                EncodeIndexRecords(*list, first, count, names, block.data());
                benchmark::DoNotOptimize(block.data());
            }
        }
    }
    PerRecord(state, lists[0]->size() + lists[1]->size());
}
BENCHMARK(BM_EncodeIndexRecords)->Unit(benchmark::kMillisecond)->Iterations(kWriteIterations);

// Baseline: the same number of bytes written through the same file layer in the same blocks,
// to a file emptied as it is opened (CreateAlways). range(0): 1 = flushed before it is closed, as
// a save does; 0 = not flushed.
void BM_RawWriteIndex(benchmark::State& state) {
    const std::size_t records = Records(CorpusFile("Cf.db")) + Records(CorpusFile("Cp.db"));
    const bool flush = state.range(0) == 1;
    std::vector<std::uint8_t> block(kBlock, 'r');
    OutFolder out;
    const std::u16string path = out.file("raw.db");
    auto writeOnce = [&] {
        platform::File f;
        f.open(path, platform::OpenMode::CreateAlways, platform::Sharing::Read);
        std::size_t left = records * kIndexRecordSize;
        while (left > 0) {
            std::uint32_t done = 0;
            const std::size_t n = std::min(left, block.size());
            f.write(block.data(), std::uint32_t(n), done);
            left -= n;
        }
        if (flush) f.flush();
        f.close();
    };
    writeOnce();
    for (auto _ : state)
        writeOnce();
    state.SetLabel(flush ? "flushed" : "not flushed");
    PerRecord(state, records);
}
BENCHMARK(BM_RawWriteIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kWriteIterations);

} // namespace
