// The folder walk over a real tree through the native listing, against `find -printf` of the same
// tree (the baseline), and the memory of a walked index against a scanned one of the same entries.
// The tree is bench/make-tree.py's, named by QLXQ_WALK_TREE (bench/walk.sh makes and names it).
// The walk reads folders on several threads, so walks and baseline are timed in wall time, with
// the CPU time of the whole process (or of find) beside it.
#include "platform/folder_reads.h"
#include "platform/sim/sim_volume.h"
#include "scan/folder_walk.h"
#include "scan/uMFTSearchFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>
#include <cstdlib>
#include <string>

namespace {

const char* TreeRoot() {
    return std::getenv("QLXQ_WALK_TREE");
}

std::u16string WindowsForm(const std::string& posix) {
    std::u16string out(posix.begin(), posix.end()); // the benchmark's tree path is ASCII
    for (char16_t& c : out)
        if (c == u'/') c = u'\\';
    if (out.empty() || out.back() != u'\\') out += u'\\';
    return out;
}

double ProcessCpuSeconds(int who) {
    rusage r{};
    ::getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The argument: how many folders are read at once.
void BM_FolderWalk_Bulk(benchmark::State& state) {
    if (!TreeRoot()) return state.SkipWithError("QLXQ_WALK_TREE is not set (bench/walk.sh)");
    const std::u16string root = WindowsForm(TreeRoot());
    const unsigned before = platform::SetFoldersReadAtOnce(unsigned(state.range(0)));
    Tfileinfos1 files, dirs;
    std::uint64_t entries = 0;
    const double cpuBefore = ProcessCpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        FolderWalkReport report;
        if (!FolderWalkTree(root, files, dirs, &report)) {
            platform::SetFoldersReadAtOnce(before);
            return state.SkipWithError("walk failed");
        }
        entries = report.entries;
    }
    platform::SetFoldersReadAtOnce(before);
    state.counters["entries"] = double(entries);
    state.counters["process_cpu_ms"] =
        (ProcessCpuSeconds(RUSAGE_SELF) - cpuBefore) * 1e3 / double(state.iterations());
}
BENCHMARK(BM_FolderWalk_Bulk)
    ->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

std::uint64_t g_streamed = 0;
void CountEntry(const TFileInfo& e) {
    g_streamed += e.strFileName.size() != 0;
}

void BM_FolderWalk_Streaming(benchmark::State& state) {
    if (!TreeRoot()) return state.SkipWithError("QLXQ_WALK_TREE is not set (bench/walk.sh)");
    const std::u16string root = WindowsForm(TreeRoot());
    for (auto _ : state) {
        g_streamed = 0;
        if (!FolderWalkTreeCallback(root, CountEntry)) return state.SkipWithError("walk failed");
    }
    state.counters["entries"] = double(g_streamed);
}
BENCHMARK(BM_FolderWalk_Streaming)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The baseline: every path of the tree printed by find into a pipe that this process drains, from
// its start to its end, with find's own CPU time beside it.
void BM_FolderWalk_FindPrintf(benchmark::State& state) {
    if (!TreeRoot()) return state.SkipWithError("QLXQ_WALK_TREE is not set (bench/walk.sh)");
    const std::string command = std::string("find '") + TreeRoot() + "' -printf '%P\\n'";
    std::uint64_t lines = 0;
    static char buffer[1 << 16];
    const double cpuBefore = ProcessCpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return state.SkipWithError("find did not start");
        lines = 0;
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            for (std::size_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
        ::pclose(pipe);
    }
    state.counters["entries"] = double(lines);
    state.counters["process_cpu_ms"] =
        (ProcessCpuSeconds(RUSAGE_CHILDREN) - cpuBefore) * 1e3 / double(state.iterations());
}
BENCHMARK(BM_FolderWalk_FindPrintf)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Bytes per entry of the walked lists, and of the lists a change-journal scan makes of the same
// entries (fed to it as enumeration buffers of a simulated volume).
void BM_FolderWalk_MemoryAgainstScan(benchmark::State& state) {
    if (!TreeRoot()) return state.SkipWithError("QLXQ_WALK_TREE is not set (bench/walk.sh)");
    Tfileinfos1 files, dirs;
    FolderWalkTree(WindowsForm(TreeRoot()), files, dirs);
    auto volume = std::make_shared<sim::SimVolumeState>();
    sim::EnumBufferBuilder buffer(1);
    for (const Tfileinfos1* list : {&dirs, &files}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::u16string name = list->name(i).str();
            if (buffer.bytes().size() + 64 + 2 * name.size() > 512000) {
                volume->buffers.push_back(buffer.bytes());
                buffer = sim::EnumBufferBuilder(volume->buffers.size() + 1);
            }
            buffer.add(name, list == &dirs ? 0x10 : 0x20, list->fileReferenceNumber(i),
                       list->parentFileReferenceNumber(i));
        }
    }
    volume->buffers.push_back(buffer.bytes());
    sim::SimVolumeInstall install(u'S', volume);
    Tfileinfos1 scannedFiles, scannedDirs;
    for (auto _ : state) MFTEnumFiles(u'S', scannedFiles, scannedDirs);
    const double entries = double(files.size() + dirs.size());
    state.counters["walked_bytes_per_entry"] =
        double(files.memoryBytes() + dirs.memoryBytes()) / entries;
    state.counters["scanned_bytes_per_entry"] =
        double(scannedFiles.memoryBytes() + scannedDirs.memoryBytes()) /
        double(scannedFiles.size() + scannedDirs.size());
}
BENCHMARK(BM_FolderWalk_MemoryAgainstScan)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
