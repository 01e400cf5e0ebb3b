// The executable's path on Windows.
#include "platform/module_path_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>

namespace platform::sys {

std::u16string ModuleFileName() {
    // The path may be longer than MAX_PATH; the call cuts it to the buffer and says so by filling
    // the buffer completely.
    std::u16string buffer(MAX_PATH, u'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, W(buffer.data()),
                                     DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform::sys
