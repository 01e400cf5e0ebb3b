// Watching a drive's whole tree for entries that come, go or change their names, so that a walked
// index can follow the drive while the window is open.
//
// The Windows build opens the root with FILE_LIST_DIRECTORY, FILE_FLAG_BACKUP_SEMANTICS and
// FILE_FLAG_OVERLAPPED, shared for reading, writing and deleting (so that the watch never stops an
// entry from being renamed or removed), and keeps one ReadDirectoryChangesW (subtree,
// FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME) pending on a thread of its own. The
// native stand-in watches a real tree with inotify, one watch per folder, adding watches for the
// folders that appear.
//
// A notification's details are not trusted: a name may be the 8.3 one, a rename's two halves may
// arrive in two reads, and on FAT an id changes when an entry moves. So what the watch reports is
// only which folders changed: for each notification the folder that holds the named entry, and the
// entry itself in case it is a folder (a folder renamed or moved in has contents nobody listed).
// Whoever follows the index lists those folders again (scan/folder_reconcile.h); a path in the
// report may no longer exist by then.
//
// Paths are Windows paths with a final "\" ("C:\", "C:\Users\"); the native stand-in takes "\" as
// "/". Errors are the system's codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kErrorNotifyEnumDir = 1022;   // ERROR_NOTIFY_ENUM_DIR
inline constexpr std::uint32_t kErrorOperationAborted = 995; // ERROR_OPERATION_ABORTED

// What one completed read of the watch found.
struct FolderWatchReport {
    enum class Kind {
        Changed,  // `folders` changed
        Overflow, // changes were lost (the system's queue overflowed): the tree must be read again.
                  // The watch goes on.
        Failed,   // the watch ended: `error` says why (the drive went away, the root was removed,
                  // the file system cannot watch). No report follows.
    };
    Kind kind = Kind::Changed;
    // Changed: each folder once, in the order first named, Windows form with a final "\".
    std::vector<std::u16string> folders;
    // Overflow: kErrorNotifyEnumDir, or 0 when the read succeeded with no bytes. Failed: the code.
    std::uint32_t error = 0;
};

// Called on the watch's own thread, one report at a time. It must not call Close.
using FolderWatchCallback = std::function<void(FolderWatchReport)>;

class FolderWatch {
  public:
    virtual ~FolderWatch() = default; // closes first, as Close does
    // Stops the watch and closes every handle it holds (a removable drive can then be ejected).
    // Returns once its thread has ended, well under a second after the call; no callback runs
    // after it returns. Calling it again does nothing.
    virtual void Close() = 0;
    // The handle the watch holds open on the drive (the Windows build's root handle), 0 when it
    // holds none the system knows. The window registers it for device notifications, so that the
    // system asks before the drive is removed and the watch can let go of it.
    virtual std::uintptr_t DeviceHandle() const { return 0; }
};

// Starts watching the tree under `root` (a drive's root, "X:\"). Returns null, with the system's
// error in `error`, when the root cannot be opened or the first read is refused (error 1 on a file
// system that cannot watch); otherwise a running watch, with `error` 0.
std::unique_ptr<FolderWatch> StartFolderWatch(const std::u16string& root, FolderWatchCallback callback,
                                              std::uint32_t& error);

// Makes StartFolderWatch start what `factory` makes (a scripted watch in tests); an empty factory
// restores the system's. Returns the factory installed before.
using FolderWatchFactory = std::function<std::unique_ptr<FolderWatch>(
    const std::u16string& root, FolderWatchCallback callback, std::uint32_t& error)>;
FolderWatchFactory SetFolderWatchForTests(FolderWatchFactory factory);

// --- the notifications themselves, shared by every kind of watch ---------------------------------

// FILE_ACTION_* values.
inline constexpr std::uint32_t kFileActionAdded = 1;
inline constexpr std::uint32_t kFileActionRemoved = 2;
inline constexpr std::uint32_t kFileActionModified = 3;
inline constexpr std::uint32_t kFileActionRenamedOldName = 4;
inline constexpr std::uint32_t kFileActionRenamedNewName = 5;

struct FolderNotification {
    std::uint32_t action = 0;
    std::u16string name; // relative to the watched root, "\" between names, as the system gave it
    friend bool operator==(const FolderNotification&, const FolderNotification&) = default;
};

// Reads a buffer of FILE_NOTIFY_INFORMATION records (NextEntryOffset, Action, FileNameLength in
// bytes, FileName in UTF-16LE; little-endian, 4-byte aligned) that a read reported `bytes` of.
// Every field is bounds-checked before it is read. Appends each record to `out`; returns false at
// the first record that does not fit the buffer (the ones before it are kept): the read must be
// treated as an overflow.
bool ParseFolderNotifications(const std::uint8_t* buffer, std::size_t bytes,
                              std::vector<FolderNotification>& out);

// The inverse, for stand-ins and tests: the records as the system lays them out.
std::vector<std::uint8_t> FolderNotificationBuffer(const std::vector<FolderNotification>& notifications);

// Adds to `folders` (skipping any it holds) the folders the notifications say changed: the folder
// holding each named entry, then the entry itself with a final "\" unless the notification is a
// removal or the first half of a rename (a name that is gone cannot be listed). `root` has its
// final "\"; a name with an empty part, "." or ".." (which no system reports) is taken as a change
// of the root.
void AddChangedFolders(const std::u16string& root, const std::vector<FolderNotification>& notifications,
                       std::vector<std::u16string>& folders);

// What one read that succeeded with `bytes` bytes reports: an overflow for no bytes or a buffer
// that does not parse, else the folders changed, after `fix` (when given) has mended each name.
FolderWatchReport ReportOfRead(const std::u16string& root, const std::uint8_t* buffer, std::size_t bytes,
                               const std::function<void(FolderNotification&)>& fix = {});

} // namespace platform
