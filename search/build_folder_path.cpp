#include "search/build_folder_path.h"

#include <unordered_set>

FolderChain WalkFolderChain(const Tfileinfos1& dirs, std::uint64_t startNumber) {
    const std::size_t n = dirs.size();
    FolderChain chain;
    // An element matched twice means the walk is in a loop: the state after the second match (the
    // current number and the position in the pass) is the one after the first.
    std::unordered_set<std::size_t> matched;
    std::uint64_t current = startNumber;
    bool found = true;
    while (found && !chain.looped) {
        found = false;
        ++chain.passes;
        for (std::size_t i = 0; i < n; ++i) {
            if (dirs.fileReferenceNumber(i) != current) continue;
            if (!matched.insert(i).second) {
                chain.looped = true;
                break;
            }
            chain.elements.push_back(i);
            current = dirs.parentFileReferenceNumber(i);
            found = true;
        }
    }
    return chain;
}

std::u16string BuildFolderPath(char16_t driveLetter, const Tfileinfos1& dirs,
                               std::uint64_t startNumber) {
    const FolderChain chain = WalkFolderChain(dirs, startNumber);
    // The string is built once from the collected chain, so a long chain costs linear rather than
    // quadratic string work.
    std::size_t length = 3;
    for (std::size_t i : chain.elements)
        length += dirs.name(i).size() + 1;
    std::u16string path;
    path.reserve(length);
    path += driveLetter;
    path += u":\\";
    for (auto it = chain.elements.rbegin(); it != chain.elements.rend(); ++it) {
        dirs.name(*it).appendTo(path);
        path += u'\\';
    }
    return path;
}
