// Files as the Windows file calls see them: the index files' open, size, position, read, write,
// flush, close, replace and remove, and what a start needs to clear away temporary files left by
// an ended process (the files of a folder, whether a process still runs).
//
// Paths are Windows paths ("D:\Tools\Cf.db"). Every call that can fail returns 0 or the system's
// error code of the failing call (2 file not found, 3 path not found, 5 access denied, 112 disk
// full, ...); the native stand-in maps its errors to the same codes and takes "\" as "/".
//
// Tests can make a chosen step fail (or transfer fewer bytes) through InjectFileFault: the fault is
// consulted before the real call, so the same failure tests run against both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;

enum class OpenMode {
    CreateAlways, // create, or replace and empty an existing file
    CreateNew,    // create; fails with 80 when the file exists
    OpenExisting, // fails with 2 when the file does not exist
};

// What other openers may do while the file is open (Windows share modes; the native stand-in does
// not enforce them).
enum class Sharing {
    Read,            // others may read, not write
    ReadWriteDelete, // others may read, write, and rename or delete the file
};

enum class PathKind { Missing, File, Folder };

// The steps a test can make fail.
enum class FileStep { Open, Size, Position, Read, Write, Close, Replace, Remove, Flush };

// One open file, always opened for reading and writing with normal attributes. Move-only; the
// destructor closes an open file and ignores the result (for ways out after an error).
class File {
  public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return handle_ != kNone; }

    std::uint32_t open(const std::u16string& path, OpenMode mode, Sharing sharing);
    // The file's current size in bytes.
    std::uint32_t size(std::uint64_t& bytes);
    // The current position in bytes.
    std::uint32_t position(std::uint64_t& offset);
    // Reads up to `bytes` from the current position; `done` is what was read (less at the end).
    std::uint32_t read(void* buffer, std::uint32_t bytes, std::uint32_t& done);
    // Writes at the current position; `done` is what was written.
    std::uint32_t write(const void* buffer, std::uint32_t bytes, std::uint32_t& done);
    // Puts everything written so far on the disk itself (FlushFileBuffers; fsync natively), so a
    // power cut after a later rename cannot leave the file's length without its contents.
    std::uint32_t flush();
    // Closes the file; it is closed afterwards even when the call reports an error.
    std::uint32_t close();

  private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
    std::u16string path_; // for faults aimed at one file
};

// What is at `path`: nothing (or nothing the caller can see), a file, or a folder.
PathKind GetPathKind(const std::u16string& path);
// Renames `from` to `to` in one step, replacing `to` when it exists, and returns once the change
// is on disk.
std::uint32_t ReplaceFile(const std::u16string& from, const std::u16string& to);
std::uint32_t RemoveFile(const std::u16string& path);
// Lets the system drop the contents of the file at `path` from its cache, if it holds them there
// unchanged since they were last written to the disk; the file itself stays as it is. A save asks
// it of the index file it is about to replace: the new file's contents then take the memory the
// old ones held, where otherwise the new file takes memory the system has not given out lately,
// which costs more to hand over than memory just given back (natively, posix_fadvise; Windows
// offers no such request for a file, and the call does nothing there). A request only: nothing is
// reported, and a missing file is no error.
void DropCachedContents(const std::u16string& path);
std::uint32_t CurrentProcessId();
// The names of the files (not folders) directly in `folder` (a path ending in "\"), in no set
// order; empty when the folder cannot be listed.
std::vector<std::u16string> FolderFileNames(const std::u16string& folder);
// When the file at `path` was last written, in 100-nanosecond steps since 1601-01-01 UTC (the
// system's FILETIME count).
std::uint32_t LastWriteTime(const std::u16string& path, std::uint64_t& fileTime);
// The time now, counted the same way.
std::uint64_t CurrentFileTime();
// False only when no process of id `processId` runs now (it has ended or never was); a process
// the caller may not look at counts as running.
bool ProcessRunning(std::uint32_t processId);

// --- for tests ---------------------------------------------------------------------------------
struct FileFault {
    FileStep step = FileStep::Open;
    std::uint32_t code = 0;  // the error code the step reports; 0: the call goes on
    std::uint32_t skip = 0;  // this many matching calls go through before the fault fires
    std::u16string pathPart; // only calls on paths holding this (Replace: the target's); empty: all
    // Read and Write only: when code is 0, the call transfers at most this many bytes for real
    // (UINT32_MAX: all it was asked for).
    std::uint32_t shortBytes = 0;
    // Run when the fault fires, before the call goes on (to change the file meanwhile).
    std::function<void()> action;
};
// Sets the file's last-write time (counted as LastWriteTime counts it), so that a test can make a
// file look old without waiting.
std::uint32_t SetLastWriteTime(const std::u16string& path, std::uint64_t fileTime);
// Arms a fault; it fires once. Several may be armed; the first that matches fires.
void InjectFileFault(const FileFault& fault);
void ClearFileFaults();
// How many armed faults have not fired yet.
std::size_t PendingFileFaults();

} // namespace platform
