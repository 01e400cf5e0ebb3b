// Windows paths for the wide-character calls.
#pragma once

#include "platform/long_path.h"

#include <string>

namespace platform {

// The long-path form of `path`, as a wide string for the W calls (UTF-16 on Windows).
inline std::wstring SystemPath(const std::u16string& path) {
    const std::u16string p = LongPathForm(path);
    return std::wstring(p.begin(), p.end());
}

} // namespace platform
