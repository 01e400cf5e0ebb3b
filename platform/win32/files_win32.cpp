// The file calls on Windows.
#include "platform/file_calls.h"

#include "platform/long_path.h"
#include "platform/win32/wide_text_win32.h"

#include <windows.h>

#include <string>
#include <vector>
// <windows.h> makes ReplaceFile a macro for ReplaceFileW, which would rename the definition below
// and leave the layer's own ReplaceFile undefined in this build.
#undef ReplaceFile

namespace platform::sys {

namespace {

// Wraps the Win32 file calls so that callers see integer handles and error codes, with 0 for
// success. A handle from OpenFile serves the size, position, read, write and flush calls until
// CloseFile ends it; this function turns the integer back into a HANDLE for each of them. The
// calls that take a path put it through LongPathForm first and leave no handle open.
HANDLE asHandle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

} // namespace

std::uint32_t OpenFile(const std::u16string& path, OpenMode mode, Sharing sharing,
                       std::intptr_t& handle) {
    // Any mode not named below creates the file, or empties one that exists; CreateNew fails on an
    // existing file, and OpenExisting on a missing one.
    DWORD disposition = CREATE_ALWAYS;
    if (mode == OpenMode::CreateNew) disposition = CREATE_NEW;
    if (mode == OpenMode::OpenExisting) disposition = OPEN_EXISTING;
    // By default others may open the file for reading, but cannot write, rename or delete it while
    // this handle is open.
    DWORD share = FILE_SHARE_READ;
    if (sharing == Sharing::ReadWriteDelete)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::u16string p = LongPathForm(path);
    HANDLE h = CreateFileW(W(p), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is returned before `handle` is assigned, so a failed open leaves the caller's
    // variable as it was.
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

std::uint32_t FileSize(std::intptr_t handle, std::uint64_t& bytes) {
    DWORD high = 0;
    DWORD low = GetFileSize(asHandle(handle), &high);
    // This value is also a valid low half, for example for a file of 4 GiB minus one byte, so only
    // the last error tells a failure from a size.
    if (low == INVALID_FILE_SIZE) {
        DWORD error = GetLastError();
        if (error != NO_ERROR) return error;
    }
    // A 5 GiB file gives high = 1 and low = 0x40000000, which join to 5368709120.
    bytes = (std::uint64_t(high) << 32) | low;
    return 0;
}

std::uint32_t FilePosition(std::intptr_t handle, std::uint64_t& offset) {
    LONG high = 0;
    // Moving by 0 from the current position changes nothing and returns the offset; `high` must be
    // 0 on entry because it is the upper half of the distance.
    DWORD low = SetFilePointer(asHandle(handle), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER) {
        DWORD error = GetLastError();
        if (error != NO_ERROR) return error;
    }
    // The cast to DWORD comes first because LONG is signed and a negative value would spread its
    // sign over the upper bits.
    offset = (std::uint64_t(DWORD(high)) << 32) | low;
    return 0;
}

std::uint32_t ReadFile(std::intptr_t handle, void* buffer, std::uint32_t bytes,
                       std::uint32_t& done) {
    DWORD got = 0;
    // The leading :: picks the system's function; without it the name would find this layer's own
    // ReadFile. At the end of the file the call succeeds with `done` at 0.
    BOOL ok = ::ReadFile(asHandle(handle), buffer, bytes, &got, nullptr);
    done = got;
    if (!ok) return GetLastError();
    return 0;
}

std::uint32_t WriteFile(std::intptr_t handle, const void* buffer, std::uint32_t bytes,
                        std::uint32_t& done) {
    DWORD put = 0;
    BOOL ok = ::WriteFile(asHandle(handle), buffer, bytes, &put, nullptr);
    // Set before the result is checked, so the caller has the count on failure too.
    done = put;
    if (!ok) return GetLastError();
    return 0;
}

std::uint32_t FlushFile(std::intptr_t handle) {
    if (!FlushFileBuffers(asHandle(handle))) return GetLastError();
    return 0;
}

std::uint32_t CloseFile(std::intptr_t handle) {
    if (!CloseHandle(asHandle(handle))) return GetLastError();
    return 0;
}

PathKind GetPathKind(const std::u16string& path) {
    const std::u16string p = LongPathForm(path);
    DWORD attributes = GetFileAttributesW(W(p));
    // Any failed query counts as Missing, including one refused for lack of access.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

std::uint32_t ReplaceFile(const std::u16string& from, const std::u16string& to) {
    const std::u16string source = LongPathForm(from);
    const std::u16string target = LongPathForm(to);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy;
    // write-through holds the return until the move has reached the disk.
    if (!MoveFileExW(W(source), W(target),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return GetLastError();
    return 0;
}

std::uint32_t RemoveFile(const std::u16string& path) {
    const std::u16string p = LongPathForm(path);
    if (!DeleteFileW(W(p))) return GetLastError();
    return 0;
}

void DropCachedContents(const std::u16string&) {
    // No documented call asks the cache manager to drop one file's pages; it reuses them itself.
}

std::uint32_t CurrentProcessId() {
    return GetCurrentProcessId();
}

std::vector<std::u16string> FolderFileNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    const std::u16string pattern = LongPathForm(folder + u"*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(W(pattern), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // In a do-while loop, continue goes to the condition, so the search still advances past a
        // folder; "." and ".." are dropped here as well.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const wchar_t* name = found.cFileName;
        names.emplace_back(reinterpret_cast<const char16_t*>(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool ProcessRunning(std::uint32_t processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        // No such process is ERROR_INVALID_PARAMETER; any other refusal means it is there.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    // When the code cannot be read, the process counts as running, since it could be opened.
    const BOOL ok = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    // An ended process whose handle someone still holds opens too; its exit code tells.
    return !ok || code == STILL_ACTIVE;
}

std::uint32_t LastWriteTime(const std::u16string& path, std::uint64_t& fileTime) {
    const std::u16string p = LongPathForm(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(p), GetFileExInfoStandard, &data)) return GetLastError();
    fileTime = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    return 0;
}

std::uint64_t CurrentFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::uint32_t SetLastWriteTime(const std::u16string& path, std::uint64_t fileTime) {
    const std::u16string p = LongPathForm(path);
    // Asking only for attribute access and sharing everything lets this work while others have the
    // file open for writing.
    HANDLE h = CreateFileW(W(p), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    FILETIME t;
    t.dwLowDateTime = DWORD(fileTime);
    t.dwHighDateTime = DWORD(fileTime >> 32);
    // The null arguments leave the creation and last access times unchanged.
    const BOOL ok = SetFileTime(h, nullptr, nullptr, &t);
    // Taken before CloseHandle, which may overwrite the thread's last error.
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(h);
    return error;
}

} // namespace platform::sys
