// loaddt on arbitrary contents of both index files: it never fails on a file it can read, each
// list gets one entry per whole record with the record's numbers, and a name of ASCII bytes comes
// back as those bytes, cut at the length byte (50 at most).
//
// Input: u8 code page choice, u16 size of the file list's file; its bytes, then the folder file's.
#include "fuzz_support.h"

#include "mainwindow/index_files.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/index_record.h"
#include "mainwindow/search_state.h"
#include "platform/codepage.h"
#include "platform/module_path.h"

namespace {

// The index and the results the code under test works on.
SearchState state;

constexpr std::uint32_t kCodePages[] = {1252, 1251, 936, 932, 65001};

void CheckLoaded(const Tfileinfos1& list, const std::vector<std::uint8_t>& file) {
    fuzz::Check(list.size() == file.size() / kIndexRecordSize, "one entry per whole record");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint8_t* rec = file.data() + i * kIndexRecordSize;
        fuzz::Check(list.fileReferenceNumber(i) == LoadLe64(rec + 56), "the record's number");
        fuzz::Check(list.parentFileReferenceNumber(i) == LoadLe64(rec + 64), "the parent's number");
        const std::size_t length = rec[0] > kIndexNameBytes ? kIndexNameBytes : rec[0];
        bool ascii = true;
        for (std::size_t k = 0; k < length; ++k) ascii = ascii && rec[1 + k] < 0x80;
        if (!ascii) continue;
        const NameView name = list.name(i);
        fuzz::Check(name.size() == length, "an ASCII name keeps its length");
        for (std::size_t k = 0; k < length; ++k)
            fuzz::Check(name[k] == rec[1 + k], "an ASCII name keeps its bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        platform::SetModuleFileNameForTests(fuzz::ScratchFolderWindows() + u"qlxq.exe");
        return true;
    }();
    (void)ready;
    fuzz::Input in(data, size);
    platform::SetAnsiCodePageForTests(kCodePages[in.byte() % std::size(kCodePages)]);
    const std::vector<std::uint8_t> files = in.bytes(in.u16());
    const std::vector<std::uint8_t> folders = in.rest();
    fuzz::WriteFileBytes(fuzz::ScratchFolder() + "/Zf.db", files);
    fuzz::WriteFileBytes(fuzz::ScratchFolder() + "/Zp.db", folders);

    state.IndexedDrive = u'Z';
    state.FileList.clear();
    state.DirList.clear();
    state.FileList.append(u"from before", 1, 1);
    try {
        fuzz::Check(loaddt(state) == IndexLoad::Loaded, "both files exist");
    } catch (const EInOutError& e) {
        fuzz::Check(false, "a readable index file raises no error");
    }
    CheckLoaded(state.FileList, files);
    CheckLoaded(state.DirList, folders);
    return 0;
}
