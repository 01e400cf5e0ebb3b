// Listing one folder: the names of its entries, their file ids, attributes and reparse tags, as the
// folder walk reads them when the change journal cannot be read.
//
// The Windows build opens the folder with FILE_LIST_DIRECTORY, FILE_FLAG_BACKUP_SEMANTICS and
// FILE_FLAG_OPEN_REPARSE_POINT (a link is opened as itself, never followed), reads the opened
// folder's own volume serial number and file index (GetFileInformationByHandle), then reads it with
// GetFileInformationByHandleEx(FileIdBothDirectoryInfo) into a 64 KiB buffer; an entry's id is its
// FileId, and for an entry with FILE_ATTRIBUTE_REPARSE_POINT its reparse tag is the record's EaSize
// (the field holds the tag for such entries). The native stand-in reads the folder with
// open(O_NOFOLLOW)/readdir (lstat only where readdir does not tell the kind), an entry's id being
// its inode number and the folder's volume its device number, a symbolic link reported as a
// reparse point with the symbolic-link tag (a name surrogate, with the folder bit when it leads to a
// folder), names read as UTF-8.
//
// Paths are Windows paths with a final "\" ("C:\", "\\?\C:\Users\"). A path in the exact form
// ("\\?\" first) names exactly the folder it spells; any other path is first rewritten by Windows'
// path rules, which drop a name's final dot ("x.\" opens the folder "x", "x..\" the folder "x.")
// and the final dots and spaces of a path's last name (Windows and Wine alike; "x \" stays "x ").
// The native stand-in takes "\" as "/" and rewrites paths not in the exact form by the same rules,
// so that the native tests see what Windows would do. Errors are the system's codes (2 file not
// found, 3 path not found, 5 access denied, 21 not ready, 267 not a folder, ...); the stand-in maps
// its errno values to the same codes.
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

// Reparse tags. A name surrogate names another file or folder (a link); any other tag marks data
// kept elsewhere, as cloud-file placeholders do, and the folder is still this one.
inline constexpr std::uint32_t kReparseTagNameSurrogate = 0x20000000;
inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003; // junctions and mount points
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr std::uint32_t kReparseTagCloud = 0x9000001A;      // a cloud-file placeholder

inline constexpr std::uint32_t kErrorInvalidDrive = 15;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorWrongDisk = 34;
inline constexpr std::uint32_t kErrorBadNetPath = 53;
inline constexpr std::uint32_t kErrorDevNotExist = 55;
inline constexpr std::uint32_t kErrorUnexpectedNetError = 59;
inline constexpr std::uint32_t kErrorNetNameDeleted = 64;
inline constexpr std::uint32_t kErrorDirectory = 267; // ERROR_DIRECTORY: the path is not a folder
inline constexpr std::uint32_t kErrorUnrecognizedVolume = 1005;
inline constexpr std::uint32_t kErrorFileInvalid = 1006; // the volume was dismounted or altered
inline constexpr std::uint32_t kErrorMediaChanged = 1110;
inline constexpr std::uint32_t kErrorNoMediaInDrive = 1112;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr std::uint32_t kErrorDeviceRemoved = 1617;

// What List returns when the folder at the path is not the one expected: the folder that was
// listed is no longer at that path (ERROR_PATH_NOT_FOUND).
inline constexpr std::uint32_t kErrorFolderReplaced = 3;

// One entry of a listed folder. Its name is FolderContents::name(entry).
struct ListedEntry {
    std::uint64_t id = 0; // the file system's id for the entry; 0 when it gives none
    std::uint32_t attributes = 0;
    std::uint32_t nameStart = 0;  // in FolderContents::names
    std::uint32_t nameUnits = 0;
    std::uint32_t reparseTag = 0; // with kFileAttributeReparsePoint: its tag, 0 when unknown
};

// What one listing found, in the order the file system gave it, without "." and "..", and which
// folder was read.
struct FolderContents {
    // The opened folder's volume serial number (device number natively); 0 when the system names
    // none (Wine, for /proc and /sys, which also share folder ids), or when it was not asked for.
    std::uint64_t volume = 0;
    std::uint64_t id = 0;     // the opened folder's own id; 0 when the system gives none
    std::vector<ListedEntry> entries;
    std::u16string names; // every entry's name, back to back

    std::u16string_view name(const ListedEntry& e) const {
        return std::u16string_view(names).substr(e.nameStart, e.nameUnits);
    }
    void clear() {
        volume = 0;
        id = 0;
        entries.clear();
        names.clear();
    }
    void add(std::u16string_view name, std::uint64_t id, std::uint32_t attributes,
             std::uint32_t reparseTag = 0) {
        entries.push_back({id, attributes, std::uint32_t(names.size()), std::uint32_t(name.size()),
                           reparseTag});
        names.append(name);
    }
};

// Whether a listing also reads which volume the folder is on. A plain folder is on the volume of
// the folder that holds it, so a walk asks only for the folders where it may change: the root, and
// folders behind a reparse point it enters. (Under Wine the volume is a round trip to another
// process, the largest part of a folder's listing.)
enum class FolderVolume { Read, Inherited };

// Lists folders for one walk. Not shared between walks: it may keep a buffer between listings.
class FolderLister {
  public:
    virtual ~FolderLister() = default;
    // Replaces `out` with the entries of the folder at `path`, opened without following a link.
    // When `expectedId` is not 0 and the opened folder's id is another (the folder its parent
    // listed was replaced, by a link or another folder, before it was opened), nothing is read and
    // the result is kErrorFolderReplaced. Returns 0, or the error code of the call that failed; a
    // listing that fails partway keeps the entries read before the failure.
    // With FolderVolume::Inherited, `out.volume` may be left 0.
    virtual std::uint32_t List(const std::u16string& path, std::uint64_t expectedId,
                               FolderContents& out, FolderVolume volume = FolderVolume::Read) = 0;
    // The id of the folder at `path` itself (for a drive's root, which no listing names), opened
    // as List opens it. Returns 0 or the error code.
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
