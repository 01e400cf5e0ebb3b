// BuildFolderPath on arbitrary folder lists and start numbers, loops included, against a plain
// reading of its rules: it ends, the path starts with "X:\" and ends with "\", and it names the
// chain the rules give.
//
// Input: u8 drive letter, u8 start number (small numbers, so chains and loops form), then per
// folder: u8 number, u8 parent, u8 name length, the name's units. A first byte with its top bit set
// makes the numbers full 64-bit values instead.
#include "fuzz_support.h"

#include "search/build_folder_path.h"

#include <vector>

namespace {

std::u16string Reference(char16_t letter, const Tfileinfos1& dirs, std::uint64_t start) {
    std::vector<bool> used(dirs.size(), false);
    std::u16string tail;
    std::uint64_t current = start;
    for (bool found = true, looped = false; found && !looped;) {
        found = false;
        for (std::size_t i = 0; i < dirs.size(); ++i) {
            if (dirs.fileReferenceNumber(i) != current) continue;
            if (used[i]) {
                looped = true;
                break;
            }
            used[i] = true;
            tail = dirs[i].strFileName + u'\\' + tail;
            current = dirs.parentFileReferenceNumber(i);
            found = true;
        }
    }
    return std::u16string(1, letter) + u":\\" + tail;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const bool wideNumbers = (mode & 0x80) != 0;
    const char16_t letter = char16_t(u'A' + mode % 26);
    auto number = [&] { return wideNumbers ? in.u64() : std::uint64_t(in.byte() % 16); };
    const std::uint64_t start = number();
    Tfileinfos1 dirs;
    while (!in.empty() && dirs.size() < 2000) {
        const std::uint64_t frn = number();
        const std::uint64_t parent = number();
        const std::u16string name = in.units(in.byte() % 12);
        dirs.append(name, frn, parent);
    }

    const std::u16string path = BuildFolderPath(letter, dirs, start);
    fuzz::Check(path.size() >= 3 && path[0] == letter && path[1] == u':' && path[2] == u'\\',
                "the path starts with the drive's root");
    fuzz::Check(path.back() == u'\\', "the path ends with a backslash");
    fuzz::Check(path == Reference(letter, dirs, start), "the path follows the chain");

    const FolderChain chain = WalkFolderChain(dirs, start);
    fuzz::Check(chain.elements.size() <= dirs.size(), "each folder at most once");
    fuzz::Check(chain.passes <= dirs.size() + 1, "at most one pass per folder, and a last one");
    return 0;
}
