/*
 * Brings the results of a streaming or bulk folder walk into forms that tests can compare. A
 * streaming walk gathers entries in delivery order through a file-wide pointer, so two must not
 * overlap; the other functions flatten, regroup or rebuild paths from lists already filled.
 */
#include "support/walk_paths.h"

#include "platform/text.h"
#include "search/build_folder_path.h"

#include <algorithm>
#include <unordered_map>

namespace walkpaths {

namespace {

// The streaming walk's callback carries no context of its own.
std::vector<Delivered>* g_sink = nullptr;
void Collect(const TFileInfo& e) {
    g_sink->push_back(
        {e.strFileName, e.bDirectory, e.FileReferenceNumber, e.ParentFileReferenceNumber});
}

} // namespace

std::vector<Delivered> WalkStreaming(const std::u16string& root, bool& ok,
                                     FolderWalkReport* report) {
    std::vector<Delivered> delivered;
    g_sink = &delivered;
    // If the walk throws, the pointer to the local vector is cleared and `ok` keeps its earlier
    // value.
    try {
        ok = FolderWalkTreeCallback(root, Collect, report);
    } catch (...) {
        g_sink = nullptr;
        throw;
    }
    g_sink = nullptr;
    return delivered;
}

std::vector<Delivered> Entries(const Tfileinfos1& files, const Tfileinfos1& dirs) {
    std::vector<Delivered> out;
    for (const Tfileinfos1* list : {&dirs, &files})
        for (std::size_t i = 0; i < list->size(); ++i)
            out.push_back({list->name(i).str(), list == &dirs, list->fileReferenceNumber(i),
                           list->parentFileReferenceNumber(i)});
    return out;
}

// Keeps the delivery order within each group, so the result can be set beside that of Entries().
std::vector<Delivered> FoldersThenFiles(const std::vector<Delivered>& delivered) {
    std::vector<Delivered> out;
    for (bool folders : {true, false})
        for (const Delivered& d : delivered)
            if (d.directory == folders) out.push_back(d);
    return out;
}

// `dirs` must be complete, as parents are looked up in it. Sorting makes the result independent of
// the walk's order.
std::vector<PathEntry> RebuiltPaths(const Tfileinfos1& files, const Tfileinfos1& dirs) {
    std::vector<PathEntry> out;
    std::unordered_map<std::uint64_t, std::u16string> folders; // by parent number
    for (const Tfileinfos1* list : {&dirs, &files}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::uint64_t parent = list->parentFileReferenceNumber(i);
            auto it = folders.find(parent);
            // The letter X is a placeholder that substr(3) cuts off with its ":\", so "X:\a\" and
            // name "b" give "a\b". Each parent's path is built once; folders get no trailing
            // backslash here.
            if (it == folders.end())
                it = folders.emplace(parent, BuildFolderPath(u'X', dirs, parent).substr(3)).first;
            out.push_back({it->second + list->name(i).str(), list == &dirs});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Utf8(const std::u16string& text) {
    return platform::ToUtf8(text);
}

std::u16string Utf16(const std::string& text) {
    return platform::FromUtf8(text);
}

} // namespace walkpaths
