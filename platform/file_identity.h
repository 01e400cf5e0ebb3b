// The identity of what a path names on disk: the file id that the file system keeps for it, which
// on NTFS is the entry's 64-bit file reference number (the number the change journal reports), and
// the serial number of the volume that holds it, without which an id names nothing: every NTFS
// root has the same one.
//
// The path is opened in its exact form (ExactPathForm: "D:\x." is "x.", never its sibling "x"), as
// a folder or a file alike, and a link or junction is not followed: the identity is that of the
// entry the path names itself. The native stand-in takes the host path ("\" read as "/"): the
// inode number, as Wine does for its file ids, and the device number as the volume's serial.
//
// Tests can answer in place of the system through SetFileIdForTests, in both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct FileIdentity {
    std::uint64_t id = 0;
    std::uint32_t volumeSerial = 0;
};

// An open handle that keeps a file or folder where it is: it was opened for reading and shares
// reading and writing but not deleting, so while it is held the system refuses to rename, move or
// delete the entry (error 32, a sharing violation). Released when it goes. The native stand-in
// holds an open descriptor, which a POSIX system does not let stand in the way of a rename.
class FileHold {
  public:
    FileHold() = default;
    // Takes over `handle` from the platform's call (a HANDLE, or a descriptor natively).
    explicit FileHold(std::intptr_t handle) : handle_(handle) {}
    ~FileHold() { Release(); }
    FileHold(FileHold&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool holds() const { return handle_ != kNone; }
    void Release();

  private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// The identity of `path`, opened with no access rights, which needs no permission to read it.
// Returns 0, or the system's error code when the path cannot be opened or its information read
// (2 file not found, 3 path not found, 5 access denied, ...); `identity` is left unchanged then.
std::uint32_t FileIdentityOf(const std::u16string& path, FileIdentity& identity);

// FileIdentityOf's file id alone, in `id`.
std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id);

// Like FileIdentityOf, but `path` is opened for reading and stays open in `hold` (see FileHold):
// what was checked is what is opened next. Fails, besides, where reading is refused (5) or the
// entry is open elsewhere without sharing reading, or with a right to delete it (32). `hold` is
// left unchanged on failure, and stays empty when a test answers in place of the system.
std::uint32_t HoldFileIdentity(const std::u16string& path, FileIdentity& identity, FileHold& hold);

using FileIdReader = std::function<std::uint32_t(const std::u16string& path, FileIdentity& identity)>;
// Hands every request to `reader` instead of the system; an empty reader restores the system.
// Returns the reader installed before.
FileIdReader SetFileIdForTests(FileIdReader reader);

} // namespace platform
