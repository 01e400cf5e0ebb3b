// The native build has no raw volumes: every open fails, as for a letter with no volume behind it.
// Tests install simulated volumes through SetVolumeOpenerForTests.
#include "platform/volume_calls.h"

namespace platform::sys {

std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string&) { return nullptr; }

} // namespace platform::sys
