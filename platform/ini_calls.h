// The per-platform private-profile calls behind platform/ini.h.
#pragma once

#include "platform/ini.h"

namespace platform::sys {

// Reached from platform::ReadIniString when no replacement read is installed, arguments unchanged.
std::u16string ReadIniString(const std::u16string& path, const std::u16string& section,
                             const std::u16string& key, const std::u16string& fallback);
// Its result goes back unchanged to the caller of platform::TryWriteIniString.
bool TryWriteIniString(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key, const std::u16string& value);

} // namespace platform::sys
