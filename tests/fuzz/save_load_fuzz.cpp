// A save followed by a load gives back what the format keeps: the entries in order, the numbers
// unchanged, and each name as its first 50 units converted to the ANSI code page, cut to 50 bytes
// and converted back (the conversions of the platform layer serve as the reference).
//
// Input: u8 code page choice; then per entry: u8 name length, the name's units, u64 number,
// u64 parent number.
#include "fuzz_support.h"

#include "mainwindow/index_files.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/index_record.h"
#include "platform/codepage.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kCodePages[] = {1252, 1250, 1251, 874, 936, 932, 949, 65001};

std::u16string Kept(const std::u16string& name, std::uint32_t codePage) {
    const std::size_t units = std::min(name.size(), kIndexNameUnits);
    char bytes[4 * kIndexNameUnits];
    std::size_t count = platform::WideToMultiByte(codePage, name.data(), units, bytes, sizeof bytes);
    count = std::min(count, kIndexNameBytes);
    char16_t back[kIndexNameBytes];
    const std::size_t n = platform::MultiByteToWide(codePage, bytes, count, back, kIndexNameBytes);
    return std::u16string(back, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint32_t codePage = kCodePages[in.byte() % std::size(kCodePages)];
    Tfileinfos1 list;
    while (!in.empty()) {
        const std::u16string name = in.units(in.byte() % 64);
        const std::uint64_t frn = in.u64();
        list.append(name, frn, in.u64());
    }
    const std::u16string path = fuzz::ScratchFolderWindows() + u"Sf.db";
    Tfileinfos1 loaded;
    loaded.append(u"from before", 3, 4);
    try {
        SaveIndexFile(path, list, codePage);
        LoadIndexFile(path, loaded, codePage);
    } catch (const EInOutError&) {
        fuzz::Check(false, "a save and load in a writable folder raise no error");
    }
    fuzz::Check(fuzz::ReadFileBytes(fuzz::ScratchFolder() + "/Sf.db").size() ==
                    list.size() * kIndexRecordSize,
                "one record per entry");
    fuzz::Check(loaded.size() == list.size(), "every entry comes back");
    for (std::size_t i = 0; i < list.size(); ++i) {
        fuzz::Check(loaded.fileReferenceNumber(i) == list.fileReferenceNumber(i), "number kept");
        fuzz::Check(loaded.parentFileReferenceNumber(i) == list.parentFileReferenceNumber(i),
                    "parent number kept");
        fuzz::Check(loaded[i].strFileName == Kept(list[i].strFileName, codePage),
                    "the name as the format keeps it");
    }
    return 0;
}
