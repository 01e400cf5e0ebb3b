// Changes applied to the two lists through journal records, against a plain model of the volume
// written here: after every batch the lists hold the model's entries (removed elements left out),
// a search over them finds what a plain search over the model finds, every path of the search
// taken, and after a compaction the lists are as a fresh list of the same entries would be.
//
// Input: u8 flags (bits 0-1: how many elements a stretch of the search has; bits 2-3: slice
// bytes and hit room; bit 4: compact after each batch), u8 text length, the text's units; then
// per record: u8 head (bits 0-2: the kind, bit 3: a folder, bit 4: the batch ends after it,
// bits 5-7: name length / 2), u8 which entry or number, u8 which parent, the name's units.
#include "fuzz_support.h"

#include "search/index_changes.h"
#include "search/search_names.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

struct Entry {
    bool folder;
    std::uint64_t ref, parent;
    std::u16string name;
    friend bool operator<(const Entry& a, const Entry& b) {
        return std::tie(a.folder, a.ref, a.parent, a.name) < std::tie(b.folder, b.ref, b.parent, b.name);
    }
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> LiveOf(const Tfileinfos1& files, const Tfileinfos1& dirs) {
    std::vector<Entry> v;
    for (int f = 0; f < 2; ++f) {
        const Tfileinfos1& l = f ? dirs : files;
        for (std::size_t i = 0; i < l.size(); ++i)
            if (!l.removed(i))
                v.push_back(Entry{f == 1, l.fileReferenceNumber(i), l.parentFileReferenceNumber(i), l.name(i).str()});
    }
    return v;
}

JournalRecord Record(std::uint32_t reason, const Entry& e) {
    JournalRecord r;
    r.reason = reason;
    r.fileReference = e.ref;
    r.parentReference = e.parent;
    r.attributes = e.folder ? kFileAttributeDirectory : 0x20;
    r.name = e.name;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();
    const SearchTuning defaults;
    const std::size_t stretches[] = {defaults.stretchElements, 1, 5, 40};
    const std::size_t slices[] = {defaults.sliceBytes, 16, 64, 300};
    const std::size_t rooms[] = {defaults.hitRoom, 3, 40, 9};
    const std::size_t stretch = stretches[flags & 3];
    const std::size_t slice = slices[(flags >> 2) & 3], room = rooms[(flags >> 2) & 3];
    const bool compactEach = (flags & 16) != 0;
    const std::u16string text = in.units(in.byte() % 6);

    // The model: every entry of the volume; a file may have several names (hard links).
    std::vector<Entry> model;
    Tfileinfos1 files, dirs;
    // A few entries to start with, so that there is something to change.
    for (std::uint64_t k = 0; k < 40; ++k) {
        const Entry e{k % 5 == 0, 100 + k, k % 5 == 0 ? 5 : 100 + (k / 5) * 5, std::u16string(1 + k % 7, char16_t(u'a' + k % 3))};
        model.push_back(e);
        (e.folder ? dirs : files).append(e.name, e.ref, e.parent);
    }
    std::vector<JournalRecord> batch;
    SplitRenames split; // kept from one batch to the next, as the window keeps it
    auto apply = [&] {
        JournalApplyOptions o;
        o.compactMinimum = compactEach ? 0 : ~std::size_t(0);
        o.compactShare = 0;
        const JournalApplyResult r = ApplyJournalRecords(batch, files, dirs, o, &split);
        batch.clear();
        fuzz::Check(!r.needsRebuild, "records that follow the model fit the index");
        std::vector<Entry> live = LiveOf(files, dirs), expected = model;
        std::sort(live.begin(), live.end());
        std::sort(expected.begin(), expected.end());
        fuzz::Check(live == expected, "the lists hold the model's entries");
        fuzz::Check(files.namesInOrder() && dirs.namesInOrder(), "the store keeps its order");
        for (search::Kernel kernel : {search::Kernel::Plain, search::Kernel::Sse2, search::Kernel::Avx2}) {
            if (!search::KernelRuns(kernel)) continue;
            for (unsigned threads : {1u, 2u}) {
                Tfileinfos1 results;
                SearchNames(text, files, dirs, true, results, nullptr,
                            SearchTuning{kernel, threads, 0, stretch, slice, room});
                std::vector<Entry> found, plain;
                for (std::size_t i = 0; i < results.size(); ++i)
                    found.push_back(Entry{false, results.fileReferenceNumber(i), results.parentFileReferenceNumber(i),
                                          results.name(i).str()});
                for (const Entry& e : LiveOf(files, dirs))
                    if (!text.empty() && e.name.find(text) != std::u16string::npos)
                        plain.push_back(Entry{false, e.ref, e.parent, e.name});
                fuzz::Check(found == plain, "the search finds the live entries that hold the text, in list order");
            }
        }
    };
    std::uint64_t nextRef = 1000;
    while (!in.empty()) {
        const std::uint8_t head = in.byte();
        const std::uint8_t which = in.byte();
        const std::uint8_t parentPick = in.byte();
        const std::u16string name = in.units(std::size_t(head >> 5) * 2 + 1);
        const bool folder = (head & 8) != 0;
        // A parent: a folder of the model, or the root.
        std::vector<std::uint64_t> folders{5};
        for (const Entry& e : model)
            if (e.folder) folders.push_back(e.ref);
        const std::uint64_t parent = folders[parentPick % folders.size()];
        std::vector<std::size_t> ofKind;
        for (std::size_t i = 0; i < model.size(); ++i)
            if (model[i].folder == folder) ofKind.push_back(i);
        const std::size_t kind = head & 7;
        if (kind == 0 || ofKind.empty()) { // create, with a second record as the open goes on
            const Entry e{folder, nextRef++, parent, name};
            batch.push_back(Record(kUsnReasonFileCreate, e));
            batch.push_back(Record(kUsnReasonFileCreate | kUsnReasonDataExtend | kUsnReasonClose, e));
            model.push_back(e);
        } else {
            const std::size_t at = ofKind[which % ofKind.size()];
            const Entry e = model[at];
            const bool hasLinks = std::count_if(model.begin(), model.end(), [&](const Entry& m) {
                return m.ref == e.ref && m.folder == e.folder;
            }) > 1;
            const bool isParent = std::any_of(model.begin(), model.end(), [&](const Entry& m) {
                return m.parent == e.ref;
            });
            switch (kind) {
            case 1: // deleted: a folder only once it is empty, as the volume does
            case 2:
                if (e.folder && isParent) break;
                if (hasLinks) {
                    batch.push_back(Record(kUsnReasonHardLinkChange | kUsnReasonFileDelete | kUsnReasonClose, e));
                    model.erase(model.begin() + std::ptrdiff_t(at));
                } else {
                    batch.push_back(Record(kUsnReasonFileDelete | kUsnReasonClose, e));
                    model.erase(model.begin() + std::ptrdiff_t(at));
                }
                break;
            case 3: // renamed
            case 4: { // moved (a folder not into itself or below it)
                Entry to = e;
                if (kind == 3) to.name = name;
                else to.parent = parent;
                if (e.folder) {
                    bool below = false;
                    for (std::uint64_t p = to.parent; p != 5 && !below;) {
                        below = p == e.ref;
                        const auto f = std::find_if(model.begin(), model.end(), [&](const Entry& m) {
                            return m.folder && m.ref == p;
                        });
                        if (f == model.end()) break;
                        p = f->parent;
                    }
                    if (below) break;
                }
                if (std::find(model.begin(), model.end(), to) != model.end()) break;
                batch.push_back(Record(kUsnReasonRenameOldName, e));
                model.erase(model.begin() + std::ptrdiff_t(at));
                // The pair may be split between two batches: in between, the old name is gone.
                if (head & 16) apply();
                batch.push_back(Record(kUsnReasonRenameNewName, to));
                batch.push_back(Record(kUsnReasonRenameNewName | kUsnReasonClose, to));
                model.push_back(to);
                break;
            }
            case 5: { // a hard link added
                const Entry link{false, e.ref, parent, name};
                if (e.folder || std::find(model.begin(), model.end(), link) != model.end()) break;
                batch.push_back(Record(kUsnReasonHardLinkChange, link));
                batch.push_back(Record(kUsnReasonHardLinkChange | kUsnReasonClose, link));
                model.push_back(link);
                break;
            }
            default: // changes that are no name's
                batch.push_back(Record(kUsnReasonDataExtend | kUsnReasonBasicInfoChange | kUsnReasonClose, e));
                break;
            }
        }
        if (head & 16) apply();
    }
    apply();
    // A list with nothing removed is not compacted: a name renamed in place to a shorter one keeps
    // its room, and the layout is a fresh list's only after a compaction.
    const bool compacts = files.removedCount() != 0;
    CompactIndex(files, dirs);
    fuzz::Check(files.removedCount() == 0 && dirs.removedCount() == 0, "nothing removed is left");
    if (compacts) {
        Tfileinfos1 freshFiles;
        for (const Entry& e : LiveOf(files, dirs))
            if (!e.folder) freshFiles.append(e.name, e.ref, e.parent);
        fuzz::Check(freshFiles.checkpoints() == files.checkpoints(), "compacted as a fresh list is laid out");
        for (std::size_t i = 0; i < files.size(); ++i)
            fuzz::Check(freshFiles.nameStep(i) == files.nameStep(i), "the same name steps as a fresh list");
    }
    apply();
    return 0;
}
