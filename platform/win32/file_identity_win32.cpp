// The file id through a handle opened with no access rights: that needs no permission to read the
// file, opens folders too (backup semantics) and stops at a link or junction instead of going
// through it.
#include "platform/file_identity_calls.h"

#include "platform/long_path.h"
#include "platform/win32/wide_text_win32.h"

#include <windows.h>

namespace platform::sys {

std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id) {
    const std::u16string p = LongPathForm(path);
    HANDLE h = CreateFileW(W(p), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL read = GetFileInformationByHandle(h, &info);
    const DWORD error = read ? 0 : GetLastError();
    CloseHandle(h);
    if (!read) return error;
    id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

} // namespace platform::sys
