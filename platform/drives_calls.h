// The per-platform calls behind platform/drives.h.
#pragma once

#include <cstdint>
#include <string>

namespace platform::sys {
std::uint32_t LogicalDriveMask();
std::uint32_t DriveType(const std::u16string& root);
} // namespace platform::sys
