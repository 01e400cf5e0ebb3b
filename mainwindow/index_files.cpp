#include "mainwindow/index_files.h"

#include "mainwindow/ansi_names.h"
#include "mainwindow/byte_checksum.h"
#include "mainwindow/in_out_error.h"
#include "mainwindow/index_position.h"
#include "mainwindow/index_record_encoder.h"
#include "mainwindow/search_state.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/text.h"
#include "search/index_changes.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Records move between file and list in blocks of this many: large enough that the calls cost
// nothing per record, small enough to stay in the cache.
constexpr std::size_t kBlockRecords = 4096;
constexpr std::uint64_t kFourGiB = std::uint64_t(1) << 32;
// An hour in the system's 100-nanosecond steps.
constexpr std::uint64_t kStaleTemporaryAge = 3600ull * 10000000ull;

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

// The checksum is taken of each block while it is still in the cache from being made.
void writeRecords(platform::File& file, const Tfileinfos1& list, const AnsiNames& names,
                  const std::u16string& path, ByteChecksum& sum) {
    std::vector<std::uint8_t> block(kBlockRecords * kIndexRecordSize);
    for (std::size_t first = 0; first < list.size(); first += kBlockRecords) {
        const std::size_t count = std::min(kBlockRecords, list.size() - first);
        EncodeIndexRecords(list, first, count, names, block.data());
        sum.add(block.data(), count * kIndexRecordSize);
        writeBlock(file, block.data(), count * kIndexRecordSize, path);
    }
}

// Reads up to `count` records into `fresh`, which holds none yet; `sum` takes every whole record
// read. A set `stop` leaves before the next block.
void readRecords(platform::File& file, std::size_t count, const AnsiNames& names,
                 Tfileinfos1& fresh, const std::u16string& path, ByteChecksum* sum,
                 const std::atomic<bool>* stop) {
    std::vector<std::uint8_t> block(kBlockRecords * kIndexRecordSize);
    Tfileinfos1::Latin1Appender to(fresh, count);
    std::size_t loaded = 0;
    while (loaded < count) {
        if (stop && stop->load(std::memory_order_relaxed)) throw IndexLoadStopped{};
        std::uint64_t position = 0, size = 0;
        check(file.position(position), path);
        check(file.size(size), path);
        if (position / kIndexRecordSize >= size / kIndexRecordSize) return; // the file shrank
        const std::size_t want = std::min(kBlockRecords, count - loaded) * kIndexRecordSize;
        std::uint32_t got = 0;
        check(file.read(block.data(), std::uint32_t(want), got), path);
        const std::size_t whole = got / kIndexRecordSize;
        if (sum) sum->add(block.data(), whole * kIndexRecordSize);
        // A name field and what follows it in its record give the 64 bytes the appender reads.
        static_assert(1 + Tfileinfos1::Latin1Appender::kReadable <= kIndexRecordSize);
        for (std::size_t k = 0; k < whole; ++k) {
            const std::uint8_t* record = block.data() + k * kIndexRecordSize;
            names.appendDecoded(to, record + 1, record[0], LoadLe64(record + 56),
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

// Puts the temporary file, written in full, on the disk and closes it. Before the rename: a rename
// that reaches the disk ahead of the data would leave a file of the right length holding zeros
// after a power cut.
void finishTemporary(platform::File& file, const std::u16string& path) {
    check(file.flush(), path);
    check(file.close(), path);
}

// Writes `list` to a new temporary file beside `path` and returns its name once every record is
// written, on the disk and the file closed; `binding` is then what recognises its bytes. On
// failure the temporary file is removed again.
std::u16string writeTemporary(const std::u16string& path, const Tfileinfos1& list,
                              const AnsiNames& names, IndexFileBinding& binding) {
    // The index file stays on the disk until the rename; only its cached copy goes, so that the
    // new contents take that memory.
    platform::DropCachedContents(path);
    platform::File file;
    const std::u16string temporary = createTemporary(path, file);
    try {
        ByteChecksum sum;
        writeRecords(file, list, names, path, sum);
        binding = {sum.length(), sum.value()};
        finishTemporary(file, path);
    } catch (...) {
        file = platform::File(); // closes it, if still open, without a word
        platform::RemoveFile(temporary);
        throw;
    }
    return temporary;
}

// Writes the position file's bytes to a new temporary file beside `path`, as writeTemporary does.
std::u16string writePositionTemporary(const std::u16string& path, const IndexPosition& position) {
    const auto bytes = EncodeIndexPosition(position);
    platform::File file;
    const std::u16string temporary = createTemporary(path, file);
    try {
        writeBlock(file, bytes.data(), bytes.size(), path);
        finishTemporary(file, path);
    } catch (...) {
        file = platform::File();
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
    path += kind == IndexKind::Files ? u"f.db" : kind == IndexKind::Folders ? u"p.db" : u"s.db";
    return path;
}

bool IndexFileExists(const std::u16string& path) {
    return platform::GetPathKind(path) == platform::PathKind::File;
}

void SaveIndexFile(const std::u16string& path, const Tfileinfos1& list, std::uint32_t codePage,
                   std::uint64_t maxRecords) {
    if (list.size() > maxRecords) throw EInOutError(platform::kErrorFileTooLarge, path);
    IndexFileBinding binding;
    const std::u16string temporary = writeTemporary(path, list, AnsiNames(codePage), binding);
    putInPlace(temporary, path);
}

namespace {

// LoadIndexFile's work. With `expected`, a file of another length is not read at all (false, and
// `list` as it was), and `sum` takes the bytes of the records read.
bool loadFile(const std::u16string& path, Tfileinfos1& list, std::uint32_t codePage,
              const IndexFileBinding* expected, ByteChecksum* sum,
              const std::atomic<bool>* stop = nullptr) {
    platform::File file;
    check(file.open(path, platform::OpenMode::OpenExisting, platform::Sharing::ReadWriteDelete),
          path);
    std::uint64_t size = 0;
    check(file.size(size), path);
    if (expected && size != expected->length) return false;
    // Not a file this system writes; refused before the list changes.
    if (size >= kFourGiB) throw EInOutError(platform::kErrorFileTooLarge, path);
    const std::size_t count = std::size_t(size / kIndexRecordSize);

    // The records go into a fresh list, appended one after the other, which is the fast way to
    // fill it; what the list shows after a failure is then put together from both.
    const AnsiNames names(codePage);
    Tfileinfos1 fresh;
    try {
        readRecords(file, count, names, fresh, path, sum, stop);
    } catch (const IndexLoadStopped&) {
        // Nobody will look at the list: it is not worth filling up to its length.
        throw;
    } catch (...) {
        fillFromPrevious(fresh, list, count);
        list = std::move(fresh);
        throw;
    }
    fillFromPrevious(fresh, list, count);
    list = std::move(fresh);
    check(file.close(), path);
    return true;
}

enum class PositionFound { Missing, Foreign, Ours };

// Reads the position file at `path` for drive `drive`. A file that is not there is missing; one
// that is there but cannot be read raises EInOutError, as an index file would.
PositionFound readPosition(const std::u16string& path, char16_t drive, IndexPosition& out) {
    if (platform::GetPathKind(path) != platform::PathKind::File) return PositionFound::Missing;
    platform::File file;
    const std::uint32_t error =
        file.open(path, platform::OpenMode::OpenExisting, platform::Sharing::ReadWriteDelete);
    if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound)
        return PositionFound::Missing;
    check(error, path);
    std::uint64_t size = 0;
    check(file.size(size), path);
    if (size != kIndexPositionSize) return PositionFound::Foreign;
    std::uint8_t bytes[kIndexPositionSize];
    std::uint32_t got = 0;
    check(file.read(bytes, sizeof bytes, got), path);
    check(file.close(), path);
    return DecodeIndexPosition(bytes, got, drive, out) ? PositionFound::Ours
                                                       : PositionFound::Foreign;
}

} // namespace

void LoadIndexFile(const std::u16string& path, Tfileinfos1& list, std::uint32_t codePage) {
    loadFile(path, list, codePage, nullptr, nullptr);
}

void SaveIndex(const std::u16string& folder, char16_t drive, const Tfileinfos1& fileList,
               const Tfileinfos1& dirList, const IndexOrigin& origin) {
    if (fileList.removedCount() != 0 || dirList.removedCount() != 0) {
        Tfileinfos1 files = fileList;
        Tfileinfos1 dirs = dirList;
        CompactIndex(files, dirs);
        SaveIndex(folder, drive, files, dirs, origin);
        return;
    }
    const std::u16string files = IndexFilePath(folder, drive, IndexKind::Files);
    const std::u16string folders = IndexFilePath(folder, drive, IndexKind::Folders);
    const std::u16string position = IndexFilePath(folder, drive, IndexKind::Position);
    // Both sizes are checked before the first file is written, so a refusal changes nothing.
    if (fileList.size() > kMaxIndexRecords) throw EInOutError(platform::kErrorFileTooLarge, files);
    if (dirList.size() > kMaxIndexRecords) throw EInOutError(platform::kErrorFileTooLarge, folders);
    // All three files are written in full before any replaces its file, and the replacements
    // follow each other, the position last: a failure while writing leaves the earlier three as
    // they were, and a failure between the renames leaves an earlier position file whose binding
    // the new pair does not match, so the pair is never loaded as a whole.
    const AnsiNames names(platform::AnsiCodePage());
    IndexPosition written;
    written.drive = drive;
    written.origin = origin;
    std::vector<std::u16string> temporaries;
    try {
        temporaries.push_back(writeTemporary(files, fileList, names, written.files));
        temporaries.push_back(writeTemporary(folders, dirList, names, written.folders));
        temporaries.push_back(writePositionTemporary(position, written));
    } catch (...) {
        for (const std::u16string& temporary : temporaries)
            platform::RemoveFile(temporary);
        throw;
    }
    const std::u16string targets[] = {files, folders, position};
    for (std::size_t k = 0; k < 3; ++k) {
        try {
            putInPlace(temporaries[k], targets[k]);
        } catch (...) {
            for (std::size_t later = k + 1; later < 3; ++later)
                platform::RemoveFile(temporaries[later]);
            throw;
        }
    }
}

IndexLoad LoadIndex(const std::u16string& folder, char16_t drive, Tfileinfos1& fileList,
                    Tfileinfos1& dirList, IndexOrigin& origin, const std::atomic<bool>* stop) {
    const std::u16string files = IndexFilePath(folder, drive, IndexKind::Files);
    const std::u16string folders = IndexFilePath(folder, drive, IndexKind::Folders);
    if (!IndexFileExists(files)) return IndexLoad::Missing;
    if (!IndexFileExists(folders)) return IndexLoad::Missing;
    IndexPosition position;
    const bool bound = readPosition(IndexFilePath(folder, drive, IndexKind::Position), drive,
                                    position) == PositionFound::Ours;
    const std::uint32_t codePage = platform::AnsiCodePage();
    origin = IndexOrigin();
    if (!bound) {
        loadFile(files, fileList, codePage, nullptr, nullptr, stop);
        loadFile(folders, dirList, codePage, nullptr, nullptr, stop);
        return IndexLoad::Loaded;
    }
    const auto incomplete = [&] {
        fileList.clear();
        dirList.clear();
        return IndexLoad::Incomplete;
    };
    ByteChecksum filesSum, foldersSum;
    if (!loadFile(files, fileList, codePage, &position.files, &filesSum, stop))
        return incomplete();
    if (IndexFileBinding{filesSum.length(), filesSum.value()} != position.files)
        return incomplete();
    if (!loadFile(folders, dirList, codePage, &position.folders, &foldersSum, stop))
        return incomplete();
    if (IndexFileBinding{foldersSum.length(), foldersSum.value()} != position.folders)
        return incomplete();
    origin = position.origin;
    return IndexLoad::Loaded;
}

void savedt(SearchState& state) {
    if (state.IndexedDrive == u'A') return;
    if (state.FileList.removedCount() != 0 || state.DirList.removedCount() != 0)
        CompactIndex(state.FileList, state.DirList);
    SaveIndex(ExecutableFolder(platform::ModuleFileName()), state.IndexedDrive, state.FileList,
              state.DirList, state.origin);
}

IndexLoad loaddt(SearchState& state) {
    return LoadIndex(ExecutableFolder(platform::ModuleFileName()), state.IndexedDrive,
                     state.FileList, state.DirList, state.origin);
}

bool IsIndexTemporaryName(std::u16string_view name, std::uint32_t& processId) {
    // "<letter>f.db.", "<letter>p.db." or "<letter>s.db.", then "<process>-<n>.tmp".
    constexpr std::u16string_view kTail = u".tmp";
    if (name.size() < 6 + 3 + kTail.size()) return false;
    const std::u16string_view kind = name.substr(1, 5);
    if (kind != u"f.db." && kind != u"p.db." && kind != u"s.db.") return false;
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
    const std::uint64_t now = platform::CurrentFileTime();
    for (const std::u16string& name : platform::FolderFileNames(folder)) {
        std::uint32_t processId = 0;
        if (!IsIndexTemporaryName(name, processId)) continue;
        if (platform::ProcessRunning(processId)) continue; // perhaps a save under way
        // The id says nothing about a process of another machine that shares the folder: only a
        // file that nobody has written for an hour is left over. One whose time cannot be read,
        // or lies ahead of this machine's clock, may be in use.
        std::uint64_t written = 0;
        if (platform::LastWriteTime(folder + name, written) != 0) continue;
        if (written > now || now - written <= kStaleTemporaryAge) continue;
        if (platform::RemoveFile(folder + name) == 0) ++removed;
    }
    return removed;
}

void RemoveStaleIndexTemporaries() {
    RemoveStaleIndexTemporaries(ExecutableFolder(platform::ModuleFileName()));
}
