/*
 * Runs a scan in streaming or bulk form, brings both to one flat list of entries, and rebuilds a
 * full path for each. The streaming form collects through a file-wide pointer, so two such scans
 * must not overlap.
 */
#include "support/scan_paths.h"

#include "scan/uMFTSearchFile.h"
#include "search/build_folder_path.h"

#include <unordered_map>

namespace scanpaths {

namespace {

struct Delivered {
    std::u16string name;
    bool directory;
    std::uint64_t frn, parent;
};

// The streaming scan's callback carries no context of its own.
std::vector<Delivered>* g_sink = nullptr;
// Valid only while ScanWithPaths has `g_sink` set.
void Collect(const TFileInfo& e) {
    g_sink->push_back(
        {e.strFileName, e.bDirectory, e.FileReferenceNumber, e.ParentFileReferenceNumber});
}

bool isRoot(const Delivered& d) {
    return d.directory && d.frn == d.parent;
}

// Takes two passes, because a folder may be delivered after its children: the folder list must be
// complete before a path is built from it.
ScanResult withPaths(bool ok, char16_t driveLetter, const std::vector<Delivered>& delivered) {
    Tfileinfos1 dirs;
    for (const Delivered& d : delivered)
        if (d.directory && !isRoot(d)) dirs.append(d.name, d.frn, d.parent);
    ScanResult result;
    result.ok = ok;
    std::unordered_map<std::uint64_t, std::u16string> folderPaths; // by parent number
    for (const Delivered& d : delivered) {
        PathEntry e{u"", d.directory, d.frn, d.parent};
        if (isRoot(d)) {
            e.path = std::u16string(1, driveLetter) + u":\\";
        } else {
            // Siblings share one rebuilt folder path: with "C:\a\" stored, file "b" becomes
            // "C:\a\b" and folder "c" becomes "C:\a\c\".
            auto it = folderPaths.find(d.parent);
            if (it == folderPaths.end())
                it = folderPaths.emplace(d.parent, BuildFolderPath(driveLetter, dirs, d.parent))
                         .first;
            e.path = it->second + d.name + (d.directory ? u"\\" : u"");
        }
        result.entries.push_back(std::move(e));
    }
    return result;
}

} // namespace

ScanResult ScanWithPaths(char16_t driveLetter, bool streaming) {
    std::vector<Delivered> delivered;
    bool ok;
    if (streaming) {
        g_sink = &delivered;
        try {
            ok = MFTEnumFilesCallback(driveLetter, Collect);
        } catch (...) {
            // Cleared on a throw as well, or the pointer would outlive the local vector.
            g_sink = nullptr;
            throw;
        }
        g_sink = nullptr;
    } else {
        Tfileinfos1 files, dirs;
        ok = MFTEnumFiles(driveLetter, files, dirs);
        // Folders go first, and the list's address tells which kind an entry is.
        for (const Tfileinfos1* list : {&dirs, &files})
            for (std::size_t i = 0; i < list->size(); ++i)
                delivered.push_back({list->name(i).str(), list == &dirs,
                                     list->fileReferenceNumber(i),
                                     list->parentFileReferenceNumber(i)});
    }
    return withPaths(ok, driveLetter, delivered);
}

} // namespace scanpaths
