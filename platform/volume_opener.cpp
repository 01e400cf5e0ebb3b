#include "platform/volume_device.h"

namespace platform {

std::unique_ptr<VolumeDevice> OpenSystemVolume(const std::u16string& path); // per platform

namespace {
VolumeOpener& currentOpener() {
    static VolumeOpener opener;
    return opener;
}
} // namespace

std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string& path) {
    if (currentOpener()) return currentOpener()(path);
    return OpenSystemVolume(path);
}

VolumeOpener SetVolumeOpener(VolumeOpener opener) {
    VolumeOpener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

} // namespace platform
