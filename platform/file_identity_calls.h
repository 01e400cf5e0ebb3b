// The per-platform calls behind platform/file_identity.h.
#pragma once

#include "platform/file_identity.h"

namespace platform::sys {
std::uint32_t FileIdentityOf(const std::u16string& path, FileIdentity& identity);
// On success `handle` is the open handle (descriptor) for FileHold.
std::uint32_t HoldFileIdentity(const std::u16string& path, FileIdentity& identity, std::intptr_t& handle);
void CloseHeldFile(std::intptr_t handle);
} // namespace platform::sys
