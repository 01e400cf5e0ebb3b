/*
 * Decides at each open between a replacement opener, kept in one process-wide slot, and the
 * system's own volume call.
 */
#include "platform/volume_device.h"

#include "platform/volume_calls.h"

namespace platform {

namespace {
VolumeOpener& currentOpener() {
    // Built on first use, so it is ready even for callers during static initialisation.
    static VolumeOpener opener;
    return opener;
}
} // namespace

std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string& path) {
    if (currentOpener()) return currentOpener()(path);
    return sys::OpenVolume(path);
}

VolumeOpener SetVolumeOpenerForTests(VolumeOpener opener) {
    VolumeOpener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

} // namespace platform
