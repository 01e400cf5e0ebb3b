// SearchNames on arbitrary names and texts against a plain search written here: the same
// entries, in the same order, and the action run once per match with the name just appended, on
// every path of the search (each loop, one thread and two).
//
// Input: u8 flags (bit 0: search folders; bits 1-3: how often the names repeat, so lists span
// several checkpoints and blocks; bits 4-5: how many elements a stretch of the search has, so that
// it changes between walking the store and testing each name; bits 6-7: how many bytes a slice of
// the walk has and how many hits wait at once, so that hits wait across slices and the room for
// them runs out), u8 text length, the text's units; then per entry: u8 (bit 0:
// folder, bit 1: replace an earlier element instead of appending, bits 2-7: name length), the
// name's units.
#include "fuzz_support.h"

#include "search/search_names.h"

#include <vector>

namespace {

struct Entry {
    std::u16string name;
    std::uint64_t frn;
    std::uint64_t parent;
};

void Plain(std::u16string_view text, const std::vector<Entry>& list, std::vector<Entry>& out) {
    if (text.empty()) return;
    for (const Entry& e : list)
        if (e.name.find(text) != std::u16string::npos) out.push_back(e);
}

// Builds the list the way the program can: appends, and element writes that move a name.
Tfileinfos1 Build(const std::vector<Entry>& entries, const std::vector<std::size_t>& rewritten) {
    Tfileinfos1 list;
    for (std::size_t i = 0; i < entries.size(); ++i)
        list.append(rewritten.empty() || i % 2 ? entries[i].name : u"placeholder", entries[i].frn,
                    entries[i].parent);
    for (std::size_t i : rewritten) list.set(i, {entries[i].name, entries[i].frn, entries[i].parent});
    return list;
}

// Compared unit by unit, without making strings: the fuzzer runs this for every match six times.
bool SameName(const NameView& a, const NameView& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return false;
    return true;
}

// Once a list has rewrites, every even element that no rewrite named is rewritten too (after
// those named), so that each holds its own name: linear, since lists repeat up to 64 times.
void RewriteTheRest(std::vector<std::size_t>& rewritten, std::size_t size) {
    if (rewritten.empty()) return;
    std::vector<bool> named(size, false);
    for (std::size_t i : rewritten) named[i] = true;
    for (std::size_t i = 0; i < size; i += 2)
        if (!named[i]) rewritten.push_back(i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();
    const bool searchFolders = (flags & 1) != 0;
    const std::size_t repeat = 1 + ((flags >> 1) & 7) * 9;
    const std::size_t stretches[] = {SearchTuning{}.stretchElements, 1, 5, 40};
    const std::size_t stretch = stretches[(flags >> 4) & 3];
    const SearchTuning defaults;
    const std::size_t slices[] = {defaults.sliceBytes, 16, 64, 300};
    const std::size_t rooms[] = {defaults.hitRoom, 3, 40, 9};
    const std::size_t slice = slices[flags >> 6], room = rooms[flags >> 6];
    const std::u16string text = in.units(in.byte() % 10);
    std::vector<Entry> files, dirs;
    std::vector<std::size_t> rewrittenFiles, rewrittenDirs;
    std::uint64_t number = 1;
    while (!in.empty()) {
        const std::uint8_t head = in.byte();
        std::vector<Entry>& list = head & 1 ? dirs : files;
        std::vector<std::size_t>& rewritten = head & 1 ? rewrittenDirs : rewrittenFiles;
        const std::u16string name = in.units(head >> 2);
        if ((head & 2) && !list.empty()) {
            // Rewrites an even element, which Build first fills with a placeholder.
            const std::size_t at = (name.size() * 7 + number) % list.size() & ~std::size_t(1);
            list[at].name = name;
            rewritten.push_back(at);
        } else {
            list.push_back({name, number, number + 1});
        }
        ++number;
    }
    const std::size_t nFiles = files.size(), nDirs = dirs.size();
    for (std::size_t r = 1; r < repeat; ++r) {
        for (std::size_t i = 0; i < nFiles; ++i) files.push_back(files[i]);
        for (std::size_t i = 0; i < nDirs; ++i) dirs.push_back(dirs[i]);
    }
    // Without rewrites every element holds its own name from the start.
    RewriteTheRest(rewrittenFiles, files.size());
    RewriteTheRest(rewrittenDirs, dirs.size());
    const Tfileinfos1 fileList = Build(files, rewrittenFiles);
    const Tfileinfos1 dirList = Build(dirs, rewrittenDirs);

    std::vector<Entry> expected;
    Plain(text, files, expected);
    if (searchFolders) Plain(text, dirs, expected);

    // Every loop this build and processor have, on one thread and split between two (lists of
    // any size are split here).
    // One result list for every path, cut back to its first element before each: results are
    // appended to what is there.
    Tfileinfos1 results;
    results.append(u"earlier result", 7, 7);
    for (search::Kernel kernel : {search::Kernel::Plain, search::Kernel::Sse2, search::Kernel::Avx2}) {
        if (!search::KernelRuns(kernel)) continue;
        for (unsigned threads : {1u, 2u}) {
            const SearchTuning tuning{kernel, threads, 0, stretch, slice, room};
            results.resize(1); // the list keeps its store: fresh memory is the slow part here
            std::size_t actions = 0;
            SearchNames(
                text, fileList, dirList, searchFolders, results,
                [&](const NameView& name) {
                    ++actions;
                    fuzz::Check(results.size() == actions + 1, "the action runs right after each append");
                    fuzz::Check(SameName(name, results.name(results.size() - 1)), "the action sees the match");
                },
                tuning);
            fuzz::Check(results.size() == expected.size() + 1, "as many matches as the plain search");
            fuzz::Check(actions == expected.size(), "one action per match");
            for (std::size_t i = 0; i < expected.size(); ++i)
                fuzz::Check(results.name(i + 1) == expected[i].name &&
                                results.fileReferenceNumber(i + 1) == expected[i].frn &&
                                results.parentFileReferenceNumber(i + 1) == expected[i].parent,
                            "the same matches in the same order");
        }
    }
    for (std::size_t i = 0; i < fileList.size(); ++i)
        fuzz::Check(NameContains(fileList.name(i), text) ==
                        (!text.empty() && files[i].name.find(text) != std::u16string::npos),
                    "NameContains agrees with the plain test");
    return 0;
}
