#include "search/build_folder_path.h"

#include "search/folder_number_map.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

FolderChain WalkFolderChain(const Tfileinfos1& dirs, std::uint64_t startNumber) {
    const std::size_t n = dirs.size();
    FolderChain chain;
    // Each step asks the map for what the running pass would meet next: the first element at or
    // after the pass's position that carries the current number.
    const std::shared_ptr<const FolderNumberMap> map = FolderNumberMapOf(dirs);
    auto next = [&](std::uint64_t number, std::size_t from) {
        if (map->usable()) return map->find(number, from);
        for (std::size_t i = from; i < n; ++i)
            if (dirs.fileReferenceNumber(i) == number && !dirs.removed(i)) return i;
        return n;
    };
    // An element matched twice means the walk is in a loop: the state after the second match (the
    // current number and the position in the pass) is the one after the first.
    std::unordered_set<std::size_t> matched;
    std::uint64_t current = startNumber;
    std::size_t position = 0;
    bool passFound = false;
    chain.passes = 1;
    for (;;) {
        const std::size_t i = next(current, position);
        if (i < n) {
            if (!matched.insert(i).second) {
                chain.looped = true;
                break;
            }
            chain.elements.push_back(i);
            current = dirs.parentFileReferenceNumber(i);
            position = i + 1;
            passFound = true;
            continue;
        }
        // The end of a pass: another one only after a match.
        if (!passFound) break;
        ++chain.passes;
        position = 0;
        passFound = false;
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
