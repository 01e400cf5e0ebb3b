#include "mainwindow/index_files.h"

#include "mainwindow/ansi_names.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/index_record_encoder.h"
#include "mainwindow/search_state.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/text.h"

#include <algorithm>
#include <atomic>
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
    for (std::size_t first = 0; first < list.size(); first += kBlockRecords) {
        const std::size_t count = std::min(kBlockRecords, list.size() - first);
        EncodeIndexRecords(list, first, count, names, block.data());
        writeBlock(file, block.data(), count * kIndexRecordSize, path);
    }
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

// Writes `list` to a new temporary file beside `path` and returns its name once every record is
// written, on the disk and the file closed. On failure the temporary file is removed again.
std::u16string writeTemporary(const std::u16string& path, const Tfileinfos1& list,
                              const AnsiNames& names) {
    // The index file stays on the disk until the rename; only its cached copy goes, so that the
    // new contents take that memory.
    platform::DropCachedContents(path);
    platform::File file;
    const std::u16string temporary = createTemporary(path, file);
    try {
        writeRecords(file, list, names, path);
        // Before the rename: a rename that reaches the disk ahead of the data would leave a file
        // of the right length holding zeros after a power cut.
        check(file.flush(), path);
        check(file.close(), path);
    } catch (...) {
        file = platform::File(); // closes it, if still open, without a word
        platform::RemoveFile(temporary);
        throw;
    }
    return temporary;
}

// Replaces the index file at `path` with the written `temporary`, which is removed if that fails.
void putInPlace(const std::u16string& temporary, const std::u16string& path) {
    if (const std::uint32_t error = platform::ReplaceFile(temporary, path); error != 0) {
        platform::RemoveFile(temporary);
        throw EInOutError(error, path);
    }
}

bool digitsOnly(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The number `text` writes as decimal() would write it: digits, no leading zero, below 2^32.
bool parseDecimal(std::u16string_view text, std::uint32_t& value) {
    if (!digitsOnly(text) || text.size() > 10 || (text.size() > 1 && text[0] == u'0')) return false;
    std::uint64_t v = 0;
    for (char16_t c : text)
        v = v * 10 + std::uint64_t(c - u'0');
    if (v > 0xFFFF'FFFFull) return false;
    value = std::uint32_t(v);
    return true;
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
    const std::u16string temporary = writeTemporary(path, list, AnsiNames(codePage));
    putInPlace(temporary, path);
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

void savedt(const SearchState& state) {
    if (state.IndexedDrive == u'A') return;
    const std::u16string folder = ExecutableFolder(platform::ModuleFileName());
    const std::u16string files = IndexFilePath(folder, state.IndexedDrive, IndexKind::Files);
    const std::u16string folders = IndexFilePath(folder, state.IndexedDrive, IndexKind::Folders);
    // Both sizes are checked before the first file is written, so a refusal changes nothing.
    if (state.FileList.size() > kMaxIndexRecords) throw EInOutError(platform::kErrorFileTooLarge, files);
    if (state.DirList.size() > kMaxIndexRecords) throw EInOutError(platform::kErrorFileTooLarge, folders);
    // Both files are written in full before either replaces its index file, and the two
    // replacements follow each other: a failure while writing leaves the earlier pair as it was.
    const AnsiNames names(platform::AnsiCodePage());
    const std::u16string filesTemporary = writeTemporary(files, state.FileList, names);
    std::u16string foldersTemporary;
    try {
        foldersTemporary = writeTemporary(folders, state.DirList, names);
    } catch (...) {
        platform::RemoveFile(filesTemporary);
        throw;
    }
    try {
        putInPlace(filesTemporary, files);
    } catch (...) {
        platform::RemoveFile(foldersTemporary);
        throw;
    }
    putInPlace(foldersTemporary, folders);
}

bool loaddt(SearchState& state) {
    const std::u16string folder = ExecutableFolder(platform::ModuleFileName());
    const std::u16string files = IndexFilePath(folder, state.IndexedDrive, IndexKind::Files);
    const std::u16string folders = IndexFilePath(folder, state.IndexedDrive, IndexKind::Folders);
    if (!IndexFileExists(files)) return false;
    if (!IndexFileExists(folders)) return false;
    const std::uint32_t codePage = platform::AnsiCodePage();
    LoadIndexFile(files, state.FileList, codePage);
    LoadIndexFile(folders, state.DirList, codePage);
    return true;
}

bool IsIndexTemporaryName(std::u16string_view name, std::uint32_t& processId) {
    // "<letter>f.db." or "<letter>p.db.", then "<process>-<n>.tmp".
    constexpr std::u16string_view kTail = u".tmp";
    if (name.size() < 6 + 3 + kTail.size()) return false;
    const std::u16string_view kind = name.substr(1, 5);
    if (kind != u"f.db." && kind != u"p.db.") return false;
    if (name.substr(name.size() - kTail.size()) != kTail) return false;
    const std::u16string_view middle = name.substr(6, name.size() - 6 - kTail.size());
    const std::size_t dash = middle.find(u'-');
    if (dash == std::u16string_view::npos) return false;
    std::uint32_t process = 0, count = 0;
    if (!parseDecimal(middle.substr(0, dash), process)) return false;
    if (!parseDecimal(middle.substr(dash + 1), count)) return false;
    processId = process;
    return true;
}

std::size_t RemoveStaleIndexTemporaries(const std::u16string& folder) {
    std::size_t removed = 0;
    for (const std::u16string& name : platform::FolderFileNames(folder)) {
        std::uint32_t processId = 0;
        if (!IsIndexTemporaryName(name, processId)) continue;
        if (platform::ProcessRunning(processId)) continue; // perhaps a save under way
        if (platform::RemoveFile(folder + name) == 0) ++removed;
    }
    return removed;
}

void RemoveStaleIndexTemporaries() {
    RemoveStaleIndexTemporaries(ExecutableFolder(platform::ModuleFileName()));
}
