#include "mainwindow/index_files.h"

#include "mainwindow/ansi_names.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/shared_state.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records move between file and list in blocks of this many: large enough that the calls cost
// nothing per record, small enough to stay in the cache.
constexpr std::size_t kBlockRecords = 4096;
constexpr std::uint64_t kFourGiB = std::uint64_t(1) << 32;

void check(std::uint32_t error, const std::u16string& path) {
    if (error != 0) throw EInOutError(error, path);
}

// Creates a temporary file beside `path` whose name no other save uses: the process id and a
// count within the process make it unique, and creating it new settles a clash with a file left
// by an earlier process of the same id.
std::u16string createTemporary(const std::u16string& path, platform::File& file) {
    static std::atomic<std::uint32_t> saves{0};
    const std::u16string stem = path + u"." + platform::DecimalText(platform::CurrentProcessId()) + u"-";
    std::uint32_t error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::u16string temporary = stem + platform::DecimalText(++saves) + u".tmp";
        error = file.open(temporary, platform::OpenMode::CreateNew, platform::Sharing::Read);
        if (error == 0) return temporary;
        if (error != platform::kErrorFileExists && error != platform::kErrorAlreadyExists) break;
    }
    throw EInOutError(error, path);
}

void writeBlock(platform::File& file, const std::uint8_t* data, std::size_t bytes,
                const std::u16string& path) {
    std::uint32_t done = 0;
    check(file.write(data, std::uint32_t(bytes), done), path);
    if (done < bytes) throw EInOutError(kErrorWriteShort, path);
}

void writeRecords(platform::File& file, const Tfileinfos1& list, const AnsiNames& names,
                  const std::u16string& path) {
    std::vector<std::uint8_t> block(kBlockRecords * kIndexRecordSize);
    std::size_t inBlock = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::uint8_t* record = block.data() + inBlock * kIndexRecordSize;
        const std::size_t length = names.encode(list.name(i), record + 1);
        record[0] = std::uint8_t(length);
        // The rest of the name field and the gap carry no meaning; zeros keep saves repeatable.
        std::memset(record + 1 + length, 0, kIndexNameBytes - length + 5);
        StoreLe64(record + 56, list.fileReferenceNumber(i));
        StoreLe64(record + 64, list.parentFileReferenceNumber(i));
        if (++inBlock == kBlockRecords) {
            writeBlock(file, block.data(), inBlock * kIndexRecordSize, path);
            inBlock = 0;
        }
    }
    if (inBlock > 0) writeBlock(file, block.data(), inBlock * kIndexRecordSize, path);
}

// Reads up to `count` records into `fresh`, which holds none yet.
void readRecords(platform::File& file, std::size_t count, const AnsiNames& names,
                 Tfileinfos1& fresh, const std::u16string& path) {
    std::vector<std::uint8_t> block(kBlockRecords * kIndexRecordSize);
    std::size_t loaded = 0;
    while (loaded < count) {
        std::uint64_t position = 0, size = 0;
        check(file.position(position), path);
        check(file.size(size), path);
        if (position / kIndexRecordSize >= size / kIndexRecordSize) return; // the file shrank
        const std::size_t want = std::min(kBlockRecords, count - loaded) * kIndexRecordSize;
        std::uint32_t got = 0;
        check(file.read(block.data(), std::uint32_t(want), got), path);
        const std::size_t whole = got / kIndexRecordSize;
        for (std::size_t k = 0; k < whole; ++k) {
            const std::uint8_t* record = block.data() + k * kIndexRecordSize;
            names.appendDecoded(fresh, record + 1, record[0], LoadLe64(record + 56),
                                LoadLe64(record + 64));
        }
        loaded += whole;
        if (got == want || (got % kIndexRecordSize == 0 && whole > 0)) continue;
        // Part of a record, or nothing although the end test passed: an error unless the file
        // shrank meanwhile.
        check(file.size(size), path);
        if ((position + whole * kIndexRecordSize) / kIndexRecordSize >= size / kIndexRecordSize)
            return;
        throw EInOutError(kErrorReadBeyondEnd, path);
    }
}

// Gives `fresh` length `count`: past its loaded records, what `before` held at those positions,
// then empty entries.
void fillFromPrevious(Tfileinfos1& fresh, const Tfileinfos1& before, std::size_t count) {
    for (std::size_t i = fresh.size(); i < count; ++i) {
        if (i < before.size()) {
            fresh.appendCopy(before, i);
        } else {
            fresh.append(std::u16string_view(), 0, 0);
        }
    }
}

} // namespace

std::u16string ExecutableFolder(std::u16string_view modulePath) {
    const std::size_t cut = modulePath.find_last_of(u"\\:");
    if (cut == std::u16string_view::npos) return {};
    return std::u16string(modulePath.substr(0, cut + 1));
}

std::u16string IndexFilePath(std::u16string_view folder, char16_t drive, IndexKind kind) {
    std::u16string path(folder);
    path += drive;
    path += kind == IndexKind::Files ? u"f.db" : u"p.db";
    return path;
}

bool IndexFileExists(const std::u16string& path) {
    return platform::GetPathKind(path) == platform::PathKind::File;
}

void SaveIndexFile(const std::u16string& path, const Tfileinfos1& list, std::uint32_t codePage,
                   std::uint64_t maxRecords) {
    if (list.size() > maxRecords) throw EInOutError(platform::kErrorFileTooLarge, path);
    const AnsiNames names(codePage);
    platform::File file;
    const std::u16string temporary = createTemporary(path, file);
    try {
        writeRecords(file, list, names, path);
        check(file.close(), path);
        check(platform::ReplaceFile(temporary, path), path);
    } catch (...) {
        file = platform::File(); // closes it, if still open, without a word
        platform::RemoveFile(temporary);
        throw;
    }
}

void LoadIndexFile(const std::u16string& path, Tfileinfos1& list, std::uint32_t codePage) {
    platform::File file;
    check(file.open(path, platform::OpenMode::OpenExisting, platform::Sharing::ReadWriteDelete),
          path);
    std::uint64_t size = 0;
    check(file.size(size), path);
    // Not a file this system writes; refused before the list changes.
    if (size >= kFourGiB) throw EInOutError(platform::kErrorFileTooLarge, path);
    const std::size_t count = std::size_t(size / kIndexRecordSize);

    // The records go into a fresh list, appended one after the other, which is the fast way to
    // fill it; what the list shows after a failure is then put together from both.
    const AnsiNames names(codePage);
    Tfileinfos1 fresh;
    try {
        readRecords(file, count, names, fresh, path);
    } catch (...) {
        fillFromPrevious(fresh, list, count);
        list = std::move(fresh);
        throw;
    }
    fillFromPrevious(fresh, list, count);
    list = std::move(fresh);
    check(file.close(), path);
}

void savedt() {
    if (IndexedDrive == u'A') return;
    const std::u16string folder = ExecutableFolder(platform::ModuleFileName());
    const std::u16string files = IndexFilePath(folder, IndexedDrive, IndexKind::Files);
    const std::u16string folders = IndexFilePath(folder, IndexedDrive, IndexKind::Folders);
    // Both sizes are checked before the first file is written, so a refusal changes nothing.
    if (FileList.size() > kMaxIndexRecords) throw EInOutError(platform::kErrorFileTooLarge, files);
    if (DirList.size() > kMaxIndexRecords) throw EInOutError(platform::kErrorFileTooLarge, folders);
    const std::uint32_t codePage = platform::AnsiCodePage();
    SaveIndexFile(files, FileList, codePage);
    SaveIndexFile(folders, DirList, codePage);
}

bool loaddt() {
    const std::u16string folder = ExecutableFolder(platform::ModuleFileName());
    const std::u16string files = IndexFilePath(folder, IndexedDrive, IndexKind::Files);
    const std::u16string folders = IndexFilePath(folder, IndexedDrive, IndexKind::Folders);
    if (!IndexFileExists(files)) return false;
    if (!IndexFileExists(folders)) return false;
    const std::uint32_t codePage = platform::AnsiCodePage();
    LoadIndexFile(files, FileList, codePage);
    LoadIndexFile(folders, DirList, codePage);
    return true;
}
