// The per-platform calls behind platform/drives.h.
#pragma once

#include "platform/folder_reads.h"

#include <cstdint>
#include <string>

namespace platform::sys {
std::uint32_t LogicalDriveMask();
std::uint32_t DriveType(const std::u16string& root);
// Whether the disk behind the volume whose root is `root` ("C:\") seeks.
SeekPenalty DriveSeekPenalty(const std::u16string& root);
} // namespace platform::sys
