// A whole-volume scan through the real scan code, with every entry's full path rebuilt the way the
// program rebuilds it: BuildFolderPath over the scanned folder list, then the entry's own name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scanpaths {

struct PathEntry {
    std::u16string path; // "X:\folder\name", a folder's with a trailing backslash
    bool directory = false;
    std::uint64_t fileReferenceNumber = 0;
    std::uint64_t parentFileReferenceNumber = 0;
};

struct ScanResult {
    bool ok = false; // what the scan returned
    // streaming: in delivery order; bulk: the folder list, then the file list, each in its order
    std::vector<PathEntry> entries;
};

// Scans `driveLetter` with MFTEnumFilesCallback (streaming) or MFTEnumFiles (bulk).
//
// An entry that is its own parent is the volume's root folder, should the volume enumerate it:
// its path is the bare "X:\", and it takes no part in rebuilding other paths, since its name (".")
// is no folder name.
ScanResult ScanWithPaths(char16_t driveLetter, bool streaming);

} // namespace scanpaths
