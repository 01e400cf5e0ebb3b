// The executable's path on Linux, in the Windows form the native file calls take.
#include "platform/module_path_calls.h"

#include <unistd.h>

#include <string>

namespace platform::sys {

std::u16string ModuleFileName() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || std::size_t(n) >= sizeof buffer) return {};
    // UTF-8 to UTF-16, "/" to "\"; a malformed byte stands for itself.
    std::u16string path;
    for (ssize_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = i + extra < n;
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(buffer[i + k]);
            ok = (t & 0xC0) == 0x80;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (!ok) {
            cp = c;
            extra = 0;
        }
        i += 1 + extra;
        if (cp == U'/') cp = U'\\';
        if (cp >= 0x10000) {
            path += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            path += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            path += char16_t(cp);
        }
    }
    return path;
}

} // namespace platform::sys
