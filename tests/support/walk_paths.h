// The folder walk's output as paths: what a walk delivered, and every entry's path rebuilt the way
// the program rebuilds it (BuildFolderPath over the folder list, then the entry's own name).
#pragma once

#include "scan/folder_walk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace walkpaths {

struct Delivered {
    std::u16string name;
    bool directory = false;
    std::uint64_t frn = 0;
    std::uint64_t parent = 0;
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

// The streaming walk of `root` ("X:\" or any folder in Windows form), every entry it delivered in
// order.
std::vector<Delivered> WalkStreaming(const std::u16string& root, bool& ok,
                                     FolderWalkReport* report = nullptr);
// The bulk walk's two lists as delivered entries: the folders, then the files, each in list order.
std::vector<Delivered> Entries(const Tfileinfos1& files, const Tfileinfos1& dirs);
// The same entries with folders first and files after, each in delivery order: what the bulk form
// makes of a streaming walk.
std::vector<Delivered> FoldersThenFiles(const std::vector<Delivered>& delivered);

struct PathEntry {
    std::u16string path; // relative to the walked root, "\" between names, no final "\"
    bool directory = false;
    friend auto operator<=>(const PathEntry&, const PathEntry&) = default;
};
// Every entry's path rebuilt from the lists, sorted.
std::vector<PathEntry> RebuiltPaths(const Tfileinfos1& files, const Tfileinfos1& dirs);

std::string Utf8(const std::u16string& text);
std::u16string Utf16(const std::string& text);

} // namespace walkpaths
