// The private-profile functions. Windows keeps every other line of the file as it is.
#include "platform/ini_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>

#include <vector>

namespace platform {
std::u16string sys::ReadIniString(const std::u16string& path, const std::u16string& section,
                             const std::u16string& key, const std::u16string& fallback) {
    // The function cuts a value that does not fit and returns size - 1: grow until it fits.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        DWORD n = GetPrivateProfileStringW(W(section), W(key), W(fallback), buffer.data(),
                                           DWORD(buffer.size()), W(path));
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 20))
            return U(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
}

bool sys::TryWriteIniString(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key, const std::u16string& value) {
    return WritePrivateProfileStringW(W(section), W(key), W(value), W(path)) != FALSE;
}

} // namespace platform
