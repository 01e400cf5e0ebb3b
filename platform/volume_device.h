// The raw volume device, as the change-journal scan sees it.
//
// The scan builds and reads the control records byte for byte; a device only carries them. The
// Windows build opens "\\.\X:" with CreateFileW and passes each control to DeviceIoControl; tests
// install a simulated volume instead. Closing the device is destroying it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Control codes, as the Windows SDK defines them.
inline constexpr std::uint32_t kIoctlDiskGetPartitionInfo = 0x74004;
inline constexpr std::uint32_t kFsctlCreateUsnJournal = 0x900E7;
inline constexpr std::uint32_t kFsctlQueryUsnJournal = 0x900F4;
inline constexpr std::uint32_t kFsctlEnumUsnData = 0x900B3;

class VolumeDevice {
  public:
    virtual ~VolumeDevice() = default;
    // One synchronous device control. Returns false when the call fails; `returned` is the number
    // of output bytes filled.
    virtual bool control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t& returned) = 0;
};

// Opens the volume device at `path` ("\\.\C:") for reading and writing, shared for both;
// returns null when it cannot be opened.
using VolumeOpener = std::function<std::unique_ptr<VolumeDevice>(const std::u16string& path)>;

std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string& path);

// Replaces how volumes are opened (tests install simulated volumes); an empty opener restores the
// system's. Returns the opener installed before.
VolumeOpener SetVolumeOpenerForTests(VolumeOpener opener);

} // namespace platform
