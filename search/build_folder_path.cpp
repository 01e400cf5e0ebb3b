#include "search/build_folder_path.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Where the running pass finds its next match: the first element at or after `from` that carries
// `number`. Passes are plain scans of the list; a walk that needs many of them (a long chain whose
// folders lie before their children, as only a damaged index has) switches to a sorted index of
// (number, element), which finds the same element without the scan.
class NextMatch {
  public:
    explicit NextMatch(const Tfileinfos1& dirs) : dirs_(dirs) {}

    // Returns dirs.size() when no element from `from` on carries `number`.
    std::size_t find(std::uint64_t number, std::size_t from, std::size_t passesSoFar) {
        const std::size_t n = dirs_.size();
        if (passesSoFar > kScanPasses && sorted_.empty() && n > 0) buildIndex();
        if (sorted_.empty()) {
            for (std::size_t i = from; i < n; ++i)
                if (dirs_.fileReferenceNumber(i) == number) return i;
            return n;
        }
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(number, from));
        return it != sorted_.end() && it->first == number ? it->second : n;
    }

  private:
    static constexpr std::size_t kScanPasses = 64;

    void buildIndex() {
        sorted_.reserve(dirs_.size());
        for (std::size_t i = 0; i < dirs_.size(); ++i)
            sorted_.emplace_back(dirs_.fileReferenceNumber(i), i);
        std::sort(sorted_.begin(), sorted_.end());
    }

    const Tfileinfos1& dirs_;
    std::vector<std::pair<std::uint64_t, std::size_t>> sorted_;
};

} // namespace

FolderChain WalkFolderChain(const Tfileinfos1& dirs, std::uint64_t startNumber) {
    const std::size_t n = dirs.size();
    FolderChain chain;
    NextMatch next(dirs);
    // An element matched twice means the walk is in a loop: the state after the second match (the
    // current number and the position in the pass) is the one after the first.
    std::unordered_set<std::size_t> matched;
    std::uint64_t current = startNumber;
    std::size_t position = 0;
    bool passFound = false;
    chain.passes = 1;
    for (;;) {
        const std::size_t i = next.find(current, position, chain.passes);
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
