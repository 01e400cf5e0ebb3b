// The name search: which entries' own names contain the search text.
//
// A name matches when the text occurs in it as a contiguous run of UTF-16 code units, compared
// exactly: no case folding, no normalisation, no wildcards. An empty text matches nothing.
#pragma once

#include "scan/tfileinfos1.h"
#include "search/name_scan_kernels.h"

#include <cstddef>
#include <functional>
#include <string_view>

// Run once per match with the matched entry's name, right after the entry was appended to the
// results. The view is valid until the lists change.
using MatchAction = std::function<void(const NameView& name)>;

// How a search runs. Every choice gives the same results; the default is the fastest here.
struct SearchTuning {
    search::Kernel kernel = search::FastestKernel(); // one this processor runs (KernelRuns)
    // 1 or 2. With 2, a second thread searches the back half of a list while the calling thread
    // searches the front half; it is joined before SearchNames returns.
    unsigned threads = 2;
    // A list whose name store is smaller than this stays on one thread: starting a thread would
    // cost more than it saves.
    std::size_t minStoreBytesForTwoThreads = std::size_t(4) << 20;
    // A list is searched this many elements at a time. After a stretch in which one name in eight
    // or more matched, the next is tested name by name, each name whole and without a branch on
    // its answer; otherwise the store is walked for the text, which passes over the names that do
    // not hold it at memory speed.
    std::size_t stretchElements = 65536;
    // Where the store is walked, it is searched this many bytes at a time, and the hits found in
    // a slice are settled after the next one has been searched; at most this many hits wait at
    // once (when the room runs out, they are settled).
    std::size_t sliceBytes = std::size_t(128) << 10;
    std::size_t hitRoom = 1024;
};
SearchTuning DefaultSearchTuning();

// Appends a copy of every file entry whose name contains `text`, in list order, and then, when
// `searchFolders` is set, of every such folder entry; runs `action` after each append. The folder
// list is not read when `searchFolders` is false. The lists searched are only read. Appends and
// actions happen on the calling thread, in that order; an exception from `action` ends the search
// and reaches the caller.
void SearchNames(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                 bool searchFolders, Tfileinfos1& results, const MatchAction& action);
void SearchNames(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                 bool searchFolders, Tfileinfos1& results, const MatchAction& action,
                 const SearchTuning& tuning);

// The plain test for one name; SearchNames gives the same answers, only faster.
bool NameContains(const NameView& name, std::u16string_view text);
