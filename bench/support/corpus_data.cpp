/*
 * Loads the corpus buffers and scans them into the index on first use, holding each in a
 * function-local static for the rest of the process. Asking for a scanned list loads the buffers
 * first, because the scan replays them through the simulated volume. A missing corpus ends the
 * process with exit code 1.
 */
#include "support/corpus_data.h"

#include "platform/sim/sim_volume.h"
#include "scan/uMFTSearchFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>

namespace bench {

std::string CorpusDir() {
    const char* env = std::getenv("QLXQ_CORPUS");
    std::string dir = env && *env ? env : "corpus-cache/10m";
    // Every figure needs the corpus: without it, stop with a word rather than measure nothing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir + "/manifest.json", ec)) {
        std::fprintf(stderr,
                     "qlxq_bench: no corpus in '%s' (bench/run.sh generates it; QLXQ_CORPUS names "
                     "another)\n",
                     dir.c_str());
        std::exit(1);
    }
    return dir;
}

std::shared_ptr<sim::SimVolumeState> CorpusVolume() {
    static const std::shared_ptr<sim::SimVolumeState> state = [] {
        auto s = std::make_shared<sim::SimVolumeState>();
        s->buffers = sim::ReadEnumBin(CorpusDir() + "/enum.bin");
        return s;
    }();
    return state;
}

const std::vector<std::vector<std::uint8_t>>& EnumBuffers() { return CorpusVolume()->buffers; }

namespace {
struct ScannedIndex {
    Tfileinfos1 files, dirs;
    ScannedIndex() {
        // Must be in place before the scan and stay until it returns.
        sim::SimVolumeInstall install(u'C', CorpusVolume());
        MFTEnumFiles(u'C', files, dirs);
    }
};
const ScannedIndex& Index() {
    // The first caller pays for the whole scan, so fetch the lists before a timed loop.
    static const ScannedIndex index;
    return index;
}
} // namespace

const Tfileinfos1& ScannedFiles() { return Index().files; }
const Tfileinfos1& ScannedDirs() { return Index().dirs; }

void KeepFreedMemory() {
    static bool done = false;
    if (done) return;
    done = true;
    // A block of 32 MiB or more can still be mapped on its own and handed back when freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest value glibc accepts
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
}

} // namespace bench
