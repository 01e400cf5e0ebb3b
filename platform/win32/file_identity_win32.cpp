// The identity through a handle opened in the exact path form, as a folder too (backup semantics),
// stopping at a link or junction instead of going through it. Without access rights the handle
// needs no permission to read the entry; the held one has read access because the system
// enforces sharing only against handles that have data access.
#include "platform/file_identity_calls.h"

#include "platform/long_path.h"
#include "platform/win32/wide_text_win32.h"

#include <windows.h>

namespace platform::sys {

namespace {

std::uint32_t Open(const std::u16string& path, DWORD access, DWORD sharing, HANDLE& h) {
    h = CreateFileW(W(ExactPathForm(path)), access, sharing, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

std::uint32_t Read(HANDLE h, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return GetLastError();
    identity.id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.volumeSerial = info.dwVolumeSerialNumber;
    return 0;
}

} // namespace

std::uint32_t FileIdentityOf(const std::u16string& path, FileIdentity& identity) {
    HANDLE h;
    if (const std::uint32_t error =
            Open(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, h))
        return error;
    const std::uint32_t error = Read(h, identity);
    CloseHandle(h);
    return error;
}

std::uint32_t HoldFileIdentity(const std::u16string& path, FileIdentity& identity, std::intptr_t& handle) {
    HANDLE h;
    if (const std::uint32_t error = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, h))
        return error;
    if (const std::uint32_t error = Read(h, identity)) {
        CloseHandle(h);
        return error;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

void CloseHeldFile(std::intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace platform::sys
