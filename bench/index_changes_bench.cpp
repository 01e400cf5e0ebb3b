// Changes applied to the corpus index, each against a baseline timed in the same run:
// - a batch of 10,000 changes (create, delete, rename, move) with the search run again, against
//   one search for 'zzzq' on one core;
// - searches after 1 % of the entries were deleted or moved, against the same searches over a list
//   built afresh from the same entries;
// - 1,000,000 journal records replayed from memory, against the bulk scan of the 1,000,000
//   enumeration records they were made from;
// - the memory the live index keeps, the folder-number map included.
// Both sides of a ratio are timed on the thread's CPU clock, one after the other within each
// iteration, so that they share the minutes of a shared machine.
#include "platform/sim/sim_volume.h"
#include "scan/enum_buffer_walk.h"
#include "scan/uMFTSearchFile.h"
#include "search/index_changes.h"
#include "search/search_names.h"
#include "support/corpus_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <time.h>

namespace {

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

SearchTuning OneCore() {
    SearchTuning t = DefaultSearchTuning();
    t.threads = 1;
    return t;
}

double TimedSearch(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                   Tfileinfos1& results) {
    results.clear();
    const double t = ThreadSeconds();
    SearchNames(text, files, dirs, true, results, [](const NameView&) {}, OneCore());
    return ThreadSeconds() - t;
}

// The index the bench changes: a copy of the scanned corpus, made once.
struct LiveIndex {
    Tfileinfos1 files = bench::ScannedFiles();
    Tfileinfos1 dirs = bench::ScannedDirs();
};
LiveIndex& Live() {
    static LiveIndex index;
    return index;
}

JournalRecord Record(std::uint32_t reason, const Tfileinfos1& list, std::size_t i, bool folder) {
    JournalRecord r;
    r.reason = reason;
    r.fileReference = list.fileReferenceNumber(i);
    r.parentReference = list.parentFileReferenceNumber(i);
    r.attributes = folder ? kFileAttributeDirectory : 0x20;
    r.name = list.name(i).str();
    return r;
}

// `count` changes as the journal writes them, a quarter of each kind, on files picked at random
// (and moved into folders picked at random): a create is two records, a delete one, a rename or
// a move three.
std::vector<JournalRecord> MixedBatch(const Tfileinfos1& files, const Tfileinfos1& dirs, std::size_t count,
                                      std::mt19937_64& rng, std::uint64_t& nextReference) {
    std::vector<JournalRecord> batch;
    std::vector<std::size_t> picked;
    auto pick = [&] {
        for (;;) {
            const std::size_t i = rng() % files.size();
            if (!files.removed(i) && std::find(picked.begin(), picked.end(), i) == picked.end()) {
                picked.push_back(i);
                return i;
            }
        }
    };
    auto folder = [&] {
        for (;;) {
            const std::size_t d = rng() % dirs.size();
            if (!dirs.removed(d)) return dirs.fileReferenceNumber(d);
        }
    };
    for (std::size_t k = 0; k < count; ++k) {
        switch (k % 4) {
        case 0: {
            JournalRecord r;
            r.fileReference = nextReference++;
            r.parentReference = folder();
            r.attributes = 0x20;
            r.name = u"new file " + std::u16string(1, char16_t(u'a' + k % 26)) + u".txt";
            r.reason = kUsnReasonFileCreate;
            batch.push_back(r);
            r.reason |= kUsnReasonDataExtend | kUsnReasonClose;
            batch.push_back(r);
            break;
        }
        case 1:
            batch.push_back(Record(kUsnReasonFileDelete | kUsnReasonClose, files, pick(), false));
            break;
        case 2:
        case 3: {
            const std::size_t i = pick();
            JournalRecord r = Record(kUsnReasonRenameOldName, files, i, false);
            batch.push_back(r);
            if (k % 4 == 2) r.name += u" (2)";
            else r.parentReference = folder();
            r.reason = kUsnReasonRenameNewName;
            batch.push_back(r);
            r.reason |= kUsnReasonClose;
            batch.push_back(r);
            break;
        }
        }
    }
    return batch;
}

// A batch of 10,000 changes applied to the 10 M index and the search run again, against one search
// for 'zzzq' on one core. The removed elements are compacted away as the program would, when
// they pass their share: that cost is spread over the batches that led to it.
void BM_ApplyBatchWithSearch(benchmark::State& state) {
    LiveIndex& live = Live();
    bench::KeepFreedMemory();
    std::mt19937_64 rng(1);
    std::uint64_t nextReference = std::uint64_t(1) << 62;
    Tfileinfos1 results;
    TimedSearch(u"zzzq", live.files, live.dirs, results); // memory touched once
    double applySeconds = 0, searchSeconds = 0;
    std::size_t applied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<JournalRecord> batch = MixedBatch(live.files, live.dirs, 10000, rng, nextReference);
        searchSeconds += TimedSearch(u"zzzq", live.files, live.dirs, results);
        state.ResumeTiming();
        const double t = ThreadSeconds();
        const JournalApplyResult r = ApplyJournalRecords(batch, live.files, live.dirs);
        results.clear();
        SearchNames(u"zzzq", live.files, live.dirs, true, results, [](const NameView&) {}, OneCore());
        applySeconds += ThreadSeconds() - t;
        applied += r.applied;
        if (r.needsRebuild) state.SkipWithError("the batch did not fit the index");
    }
    state.counters["apply_and_search_ms"] = applySeconds * 1e3 / double(state.iterations());
    state.counters["search_ms"] = searchSeconds * 1e3 / double(state.iterations());
    state.counters["ratio_to_search"] = applySeconds / searchSeconds;
    state.counters["changes_per_batch"] = double(applied) / double(state.iterations());
    const std::size_t entries = live.files.size() + live.dirs.size();
    state.counters["bytes_per_entry"] =
        double(live.files.memoryBytes() + live.dirs.memoryBytes() + FolderNumberMapOf(live.dirs)->memoryBytes()) /
        double(entries - live.files.removedCount() - live.dirs.removedCount());
}
BENCHMARK(BM_ApplyBatchWithSearch)->Unit(benchmark::kMillisecond)->Iterations(40);

// Searches after 1 % of the entries were deleted or moved (half each; the removed elements left in
// place, not compacted: the worst case for the search), against the same searches over a list
// built afresh from the entries left, and the unchanged index against itself for the noise.
void BM_SearchAfterOnePercentChanged(benchmark::State& state) {
    static const std::u16string kTexts[] = {u"report", u"zzzq", u".dll", u"a", u"文件"};
    const std::u16string text = kTexts[state.range(0)];
    static const auto changed = [] {
        auto index = std::make_unique<LiveIndex>();
        std::mt19937_64 rng(2);
        std::vector<JournalRecord> batch;
        const Tfileinfos1& f = index->files;
        const std::size_t n = f.size() / 100;
        std::vector<bool> used(f.size());
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t i;
            do i = rng() % f.size();
            while (used[i]);
            used[i] = true;
            if (k % 2 == 0) {
                batch.push_back(Record(kUsnReasonFileDelete | kUsnReasonClose, f, i, false));
            } else {
                batch.push_back(Record(kUsnReasonRenameOldName, f, i, false));
                JournalRecord r = Record(kUsnReasonRenameNewName | kUsnReasonClose, f, i, false);
                r.parentReference = index->dirs.fileReferenceNumber(rng() % index->dirs.size());
                batch.push_back(r);
            }
        }
        JournalApplyOptions o;
        o.compactMinimum = ~std::size_t(0);
        ApplyJournalRecords(batch, index->files, index->dirs, o);
        return index;
    }();
    static const auto fresh = [] {
        auto index = std::make_unique<LiveIndex>();
        index->files.clear();
        index->dirs.clear();
        for (int side = 0; side < 2; ++side) {
            const Tfileinfos1& from = side ? changed->dirs : changed->files;
            Tfileinfos1& to = side ? index->dirs : index->files;
            for (std::size_t i = 0; i < from.size(); ++i)
                if (!from.removed(i)) to.appendCopy(from, i);
        }
        return index;
    }();
    bench::KeepFreedMemory();
    Tfileinfos1 results;
    TimedSearch(text, fresh->files, fresh->dirs, results);
    double changedSeconds = 0, freshSeconds = 0, unchangedSeconds = 0, againSeconds = 0;
    const Tfileinfos1& scannedFiles = bench::ScannedFiles();
    const Tfileinfos1& scannedDirs = bench::ScannedDirs();
    for (auto _ : state) {
        freshSeconds += TimedSearch(text, fresh->files, fresh->dirs, results);
        changedSeconds += TimedSearch(text, changed->files, changed->dirs, results);
        unchangedSeconds += TimedSearch(text, scannedFiles, scannedDirs, results);
        againSeconds += TimedSearch(text, scannedFiles, scannedDirs, results);
    }
    state.counters["changed_to_fresh"] = changedSeconds / freshSeconds;
    state.counters["unchanged_twice"] = againSeconds / unchangedSeconds;
    state.counters["changed_ms"] = changedSeconds * 1e3 / double(state.iterations());
    state.counters["fresh_ms"] = freshSeconds * 1e3 / double(state.iterations());
    state.SetLabel(std::to_string(results.size()) + " matches (unchanged index)");
}
BENCHMARK(BM_SearchAfterOnePercentChanged)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first 1,000,000 enumeration records of the corpus, as the buffers that hold them.
const std::vector<std::vector<std::uint8_t>>& MillionBuffers(std::size_t& records) {
    static std::size_t count = 0;
    static const std::vector<std::vector<std::uint8_t>> buffers = [] {
        std::vector<std::vector<std::uint8_t>> v;
        std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[scan::kEnumBufferSize / 8]());
        auto* target = reinterpret_cast<std::uint8_t*>(storage.get());
        for (const auto& b : bench::EnumBuffers()) {
            if (count >= 1000000) break;
            std::memcpy(target, b.data(), b.size());
            count += scan::WalkEnumBuffer(target, b.size(), [](const scan::UsnEntry&) {});
            v.push_back(b);
        }
        return v;
    }();
    records = count;
    return buffers;
}

// Replaying journal records from memory: the records of 1,000,000 entries created (one record
// each, CREATE|CLOSE, as a reader asking for close records only gets them) applied to empty lists,
// against the bulk scan of the enumeration records they were made from into empty lists.
void BM_ReplayMillionRecords(benchmark::State& state) {
    std::size_t count = 0;
    const auto& buffers = MillionBuffers(count);
    auto volume = std::make_shared<sim::SimVolumeState>();
    volume->buffers = buffers;
    std::vector<JournalRecord> records;
    records.reserve(count);
    {
        std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[scan::kEnumBufferSize / 8]());
        auto* target = reinterpret_cast<std::uint8_t*>(storage.get());
        std::int64_t usn = 8;
        for (const auto& b : buffers) {
            std::memcpy(target, b.data(), b.size());
            scan::WalkEnumBuffer(target, b.size(), [&](const scan::UsnEntry& e) {
                JournalRecord r;
                r.usn = usn += 8;
                r.fileReference = e.fileReferenceNumber;
                r.parentReference = e.parentFileReferenceNumber;
                r.reason = kUsnReasonFileCreate | kUsnReasonClose;
                r.attributes = e.directory ? kFileAttributeDirectory : 0x20;
                for (std::size_t k = 0; k < e.nameUnits; ++k)
                    r.name += char16_t(e.name[2 * k] | (e.name[2 * k + 1] << 8));
                records.push_back(std::move(r));
            });
        }
    }
    sim::SimVolumeInstall install(u'C', volume);
    bench::KeepFreedMemory();
    double replaySeconds = 0, scanSeconds = 0;
    std::size_t entries = 0;
    {
        Tfileinfos1 f, d;
        MFTEnumFiles(u'C', f, d); // memory touched once
    }
    for (auto _ : state) {
        state.PauseTiming();
        double t = ThreadSeconds();
        {
            Tfileinfos1 f, d;
            MFTEnumFiles(u'C', f, d);
            scanSeconds += ThreadSeconds() - t;
        }
        state.ResumeTiming();
        t = ThreadSeconds();
        Tfileinfos1 files, dirs;
        const JournalApplyResult r = ApplyJournalRecords(records, files, dirs);
        replaySeconds += ThreadSeconds() - t;
        entries = files.size() + dirs.size();
        if (r.needsRebuild) state.SkipWithError("the records did not fit");
    }
    state.counters["records"] = double(count);
    state.counters["entries"] = double(entries);
    state.counters["replay_ms"] = replaySeconds * 1e3 / double(state.iterations());
    state.counters["scan_ms"] = scanSeconds * 1e3 / double(state.iterations());
    state.counters["ratio_to_scan"] = replaySeconds / scanSeconds;
}
BENCHMARK(BM_ReplayMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
