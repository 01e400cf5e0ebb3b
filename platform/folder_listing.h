// Listing one folder: the names of its entries, their file ids and their attributes, as the folder
// walk reads them when the change journal cannot be read.
//
// The Windows build opens the folder with FILE_LIST_DIRECTORY and FILE_FLAG_BACKUP_SEMANTICS and
// reads it with GetFileInformationByHandleEx(FileIdBothDirectoryInfo) into a 64 KiB buffer; an
// entry's id is its FileId. The native stand-in reads the folder with opendir/readdir (lstat only
// where readdir does not tell the kind), an entry's id being its inode number, a symbolic link
// reported as a reparse point (with the folder bit when it leads to a folder), names read as UTF-8.
//
// Paths are Windows paths with a final "\" ("C:\", "C:\Users\"); the native stand-in takes "\" as
// "/". Paths longer than 259 code units are passed in their long-path form. Errors are the
// system's codes (2 file not found, 3 path not found, 5 access denied, 21 not ready, 267 not a
// folder, ...); the stand-in maps its errno values to the same codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;

inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorInvalidDrive = 15;
inline constexpr std::uint32_t kErrorBadNetPath = 53;
inline constexpr std::uint32_t kErrorDirectory = 267; // ERROR_DIRECTORY: the path is not a folder
inline constexpr std::uint32_t kErrorUnrecognizedVolume = 1005;

// One entry of a listed folder. Its name is FolderContents::name(entry).
struct ListedEntry {
    std::uint64_t id = 0; // the file system's id for the entry; 0 when it gives none
    std::uint32_t attributes = 0;
    std::uint32_t nameStart = 0; // in FolderContents::names
    std::uint32_t nameUnits = 0;
};

// What one listing found, in the order the file system gave it, without "." and "..".
struct FolderContents {
    std::vector<ListedEntry> entries;
    std::u16string names; // every entry's name, back to back

    std::u16string_view name(const ListedEntry& e) const {
        return std::u16string_view(names).substr(e.nameStart, e.nameUnits);
    }
    void clear() {
        entries.clear();
        names.clear();
    }
    void add(std::u16string_view name, std::uint64_t id, std::uint32_t attributes) {
        entries.push_back({id, attributes, std::uint32_t(names.size()), std::uint32_t(name.size())});
        names.append(name);
    }
};

// Lists folders for one walk. Not shared between walks: it may keep a buffer between listings.
class FolderLister {
  public:
    virtual ~FolderLister() = default;
    // Replaces `out` with the entries of the folder at `path`. Returns 0, or the error code of the
    // call that failed; a listing that fails partway keeps the entries read before the failure.
    virtual std::uint32_t List(const std::u16string& path, FolderContents& out) = 0;
    // The id of the folder at `path` itself (for a drive's root, which no listing names). Returns
    // 0 or the error code.
    virtual std::uint32_t FolderId(const std::u16string& path, std::uint64_t& id) = 0;
};

// A lister over the system's folders.
std::unique_ptr<FolderLister> SystemFolderLister();

// What the walks list folders with: the system's lister, unless a test has installed another.
std::unique_ptr<FolderLister> MakeFolderLister();

// Makes MakeFolderLister build its listers with `factory` (tests list a real tree under a drive
// letter's path, or change what the system reports); an empty factory restores the system's.
// Returns the factory installed before.
using FolderListerFactory = std::function<std::unique_ptr<FolderLister>()>;
FolderListerFactory SetFolderListerForTests(FolderListerFactory factory);

} // namespace platform
