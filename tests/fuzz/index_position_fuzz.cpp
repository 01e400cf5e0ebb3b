// The position file read from arbitrary bytes, beside a fixed pair of index files: the reader
// takes only what a writer of its version writes (every file it takes is written back byte for
// byte by the writer), a file it does not take leaves the pair to load as it is with its origin
// unknown, and one it takes either binds the pair (loaded, with the file's origin) or does not
// (incomplete, the lists empty). Nothing raises an error.
//
// Input: u8 drive choice, then the position file's bytes.
#include "fuzz_support.h"

#include "mainwindow/in_out_error.h"
#include "mainwindow/index_files.h"
#include "mainwindow/index_position.h"
#include "platform/codepage.h"

#include <algorithm>

namespace {

constexpr char16_t kDrives[] = {u'Y', u'y', u'Z'};

// Two records of the file list and one of the folder file: names "ab", "c" and "dir", numbers
// 1 to 3, parents 5. The seeds' bindings are of these bytes.
std::vector<std::uint8_t> Records(std::initializer_list<const char*> names, std::uint64_t first) {
    std::vector<std::uint8_t> bytes;
    for (const char* name : names) {
        std::uint8_t record[72] = {};
        const std::size_t length = std::char_traits<char>::length(name);
        record[0] = std::uint8_t(length);
        std::copy(name, name + length, record + 1);
        for (int i = 0; i < 8; ++i) {
            record[56 + i] = std::uint8_t(first >> (8 * i));
            record[64 + i] = std::uint8_t(std::uint64_t(5) >> (8 * i));
        }
        ++first;
        bytes.insert(bytes.end(), record, record + 72);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        platform::SetAnsiCodePageForTests(1252);
        for (char16_t drive : kDrives) {
            const std::string letter(1, char(drive));
            fuzz::WriteFileBytes(fuzz::ScratchFolder() + "/" + letter + "f.db", Records({"ab", "c"}, 1));
            fuzz::WriteFileBytes(fuzz::ScratchFolder() + "/" + letter + "p.db", Records({"dir"}, 3));
        }
        return true;
    }();
    (void)ready;
    fuzz::Input in(data, size);
    const char16_t drive = kDrives[in.byte() % std::size(kDrives)];
    const std::vector<std::uint8_t> bytes = in.rest();

    IndexPosition read;
    const bool ours = DecodeIndexPosition(bytes.data(), bytes.size(), drive, read);
    if (ours) {
        const auto again = EncodeIndexPosition(read);
        fuzz::Check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()),
                    "a file the reader takes is what the writer writes");
        fuzz::Check(read.drive == drive, "the file's letter is the drive's");
    }

    fuzz::WriteFileBytes(fuzz::ScratchFolder() + "/" + std::string(1, char(drive)) + "s.db", bytes);
    Tfileinfos1 files, folders;
    files.append(u"from before", 9, 9);
    IndexOrigin origin;
    origin.build = IndexBuild::Walked;
    IndexLoad result = IndexLoad::Missing;
    try {
        result = LoadIndex(fuzz::ScratchFolderWindows(), drive, files, folders, origin);
    } catch (const EInOutError&) {
        fuzz::Check(false, "a readable position file raises no error");
    }
    if (result == IndexLoad::Loaded) {
        fuzz::Check(files.size() == 2 && folders.size() == 1, "the pair as it is");
        fuzz::Check(files.name(0) == u"ab" && folders.name(0) == u"dir", "the pair's names");
        fuzz::Check(ours ? origin.build == read.origin.build && origin.journalUsn == read.origin.journalUsn
                         : origin.build == IndexBuild::Unknown,
                    "the origin is the file's, or unknown without one of ours");
    } else {
        fuzz::Check(result == IndexLoad::Incomplete, "the pair exists");
        fuzz::Check(ours, "only a position file of ours refuses the pair");
        fuzz::Check(files.empty() && folders.empty(), "nothing of a refused pair is kept");
    }
    return 0;
}
