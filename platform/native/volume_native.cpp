// The native build has no raw volumes: every open fails, as for a letter with no volume behind it.
// Tests install simulated volumes through SetVolumeOpener.
#include "platform/volume_device.h"

namespace platform {

std::unique_ptr<VolumeDevice> OpenSystemVolume(const std::u16string&) { return nullptr; }

} // namespace platform
