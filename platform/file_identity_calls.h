// The per-platform call behind platform/file_identity.h.
#pragma once

#include "platform/file_identity.h"

namespace platform::sys {
std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id);
}
