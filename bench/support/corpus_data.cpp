#include "support/corpus_data.h"

#include "platform/sim/sim_volume.h"
#include "scan/uMFTSearchFile.h"

#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace bench {

std::string CorpusDir() {
    const char* env = std::getenv("QLXQ_CORPUS");
    return env && *env ? env : "corpus-cache/10m";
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
        sim::SimVolumeInstall install(u'C', CorpusVolume());
        MFTEnumFiles(u'C', files, dirs);
    }
};
const ScannedIndex& Index() {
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
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest value glibc accepts
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
}

} // namespace bench
