// The file calls on Windows.
#include "platform/file_calls.h"

#include "platform/long_path.h"
#include "platform/win32/wide_text_win32.h"

#include <windows.h>
// <windows.h> makes ReplaceFile a macro for ReplaceFileW, which would rename the definition below
// and leave the layer's own ReplaceFile undefined in this build.
#undef ReplaceFile

namespace platform::sys {

namespace {

HANDLE asHandle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

} // namespace

std::uint32_t OpenFile(const std::u16string& path, OpenMode mode, Sharing sharing,
                       std::intptr_t& handle) {
    DWORD disposition = CREATE_ALWAYS;
    if (mode == OpenMode::CreateNew) disposition = CREATE_NEW;
    if (mode == OpenMode::OpenExisting) disposition = OPEN_EXISTING;
    DWORD share = FILE_SHARE_READ;
    if (sharing == Sharing::ReadWriteDelete)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::u16string p = LongPathForm(path);
    HANDLE h = CreateFileW(W(p), GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

std::uint32_t FileSize(std::intptr_t handle, std::uint64_t& bytes) {
    DWORD high = 0;
    DWORD low = GetFileSize(asHandle(handle), &high);
    if (low == INVALID_FILE_SIZE) {
        DWORD error = GetLastError();
        if (error != NO_ERROR) return error;
    }
    bytes = (std::uint64_t(high) << 32) | low;
    return 0;
}

std::uint32_t FilePosition(std::intptr_t handle, std::uint64_t& offset) {
    LONG high = 0;
    DWORD low = SetFilePointer(asHandle(handle), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER) {
        DWORD error = GetLastError();
        if (error != NO_ERROR) return error;
    }
    offset = (std::uint64_t(DWORD(high)) << 32) | low;
    return 0;
}

std::uint32_t ReadFile(std::intptr_t handle, void* buffer, std::uint32_t bytes,
                       std::uint32_t& done) {
    DWORD got = 0;
    BOOL ok = ::ReadFile(asHandle(handle), buffer, bytes, &got, nullptr);
    done = got;
    if (!ok) return GetLastError();
    return 0;
}

std::uint32_t WriteFile(std::intptr_t handle, const void* buffer, std::uint32_t bytes,
                        std::uint32_t& done) {
    DWORD put = 0;
    BOOL ok = ::WriteFile(asHandle(handle), buffer, bytes, &put, nullptr);
    done = put;
    if (!ok) return GetLastError();
    return 0;
}

std::uint32_t CloseFile(std::intptr_t handle) {
    if (!CloseHandle(asHandle(handle))) return GetLastError();
    return 0;
}

PathKind GetPathKind(const std::u16string& path) {
    const std::u16string p = LongPathForm(path);
    DWORD attributes = GetFileAttributesW(W(p));
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

std::uint32_t ReplaceFile(const std::u16string& from, const std::u16string& to) {
    const std::u16string source = LongPathForm(from);
    const std::u16string target = LongPathForm(to);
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

std::uint32_t CurrentProcessId() {
    return GetCurrentProcessId();
}

} // namespace platform::sys
