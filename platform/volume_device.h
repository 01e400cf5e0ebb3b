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
inline constexpr std::uint32_t kFsctlReadUsnJournal = 0x900BB;

// Error codes of a failed control, as the system reports them.
inline constexpr std::uint32_t kErrorHandleEof = 38;         // ERROR_HANDLE_EOF: the table is done
inline constexpr std::uint32_t kErrorGenFailure = 31;        // ERROR_GEN_FAILURE
inline constexpr std::uint32_t kErrorInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
inline constexpr std::uint32_t kErrorJournalNotActive = 1179;  // ERROR_JOURNAL_NOT_ACTIVE
inline constexpr std::uint32_t kErrorInvalidFunction = 1;      // ERROR_INVALID_FUNCTION
inline constexpr std::uint32_t kErrorNotSupported = 50;        // ERROR_NOT_SUPPORTED
inline constexpr std::uint32_t kErrorJournalDeleteInProgress = 1178; // ERROR_JOURNAL_DELETE_IN_PROGRESS
inline constexpr std::uint32_t kErrorJournalEntryDeleted = 1181;     // ERROR_JOURNAL_ENTRY_DELETED

class VolumeDevice {
  public:
    virtual ~VolumeDevice() = default;
    // One synchronous device control. Returns 0 when the call succeeds, else the system's error
    // code of the failed call (never 0; ERROR_HANDLE_EOF when an enumeration finds nothing left);
    // `returned` is the number of output bytes filled, 0 on failure.
    virtual std::uint32_t deviceControl(std::uint32_t code, const void* in, std::uint32_t inSize,
                                        void* out, std::uint32_t outSize,
                                        std::uint32_t& returned) = 0;

    // The same control for callers that need only success or failure.
    bool control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& returned) {
        return deviceControl(code, in, inSize, out, outSize, returned) == 0;
    }
};

// Opens the volume device at `path` ("\\.\C:") for reading and writing, shared for both;
// returns null when it cannot be opened.
using VolumeOpener = std::function<std::unique_ptr<VolumeDevice>(const std::u16string& path)>;

std::unique_ptr<VolumeDevice> OpenVolume(const std::u16string& path);

// Replaces how volumes are opened (tests install simulated volumes); an empty opener restores the
// system's. Returns the opener installed before.
VolumeOpener SetVolumeOpenerForTests(VolumeOpener opener);

} // namespace platform
