// The per-platform volume call behind platform/volume_device.h.
#pragma once

#include "platform/volume_device.h"

namespace platform::sys {

// Opens the system's volume device at `path`; null when it cannot be opened.
std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string& path);

} // namespace platform::sys
