// A volume device backed by an NTFS image file: it answers the four controls of the change-journal
// scan from the image's own master file table, the way the system answers them for a mounted
// volume.
//
//   - partition query: type 7 (installable file system), recognized;
//   - journal creation: gives the volume a journal (kept across opens, as on a real volume);
//     journal query: fails with ERROR_JOURNAL_NOT_ACTIVE until then, afterwards reports NextUsn
//     above every record's USN;
//   - enumeration: one USN_RECORD_V2 per base file record in use, in record-number order, from the
//     record that StartFileReferenceNumber names (its sequence bits are ignored), as many whole
//     records as the output holds; the buffer's first 8 bytes are the record number after the last
//     one returned. A call fails with ERROR_HANDLE_EOF when no record is left, and with
//     ERROR_INSUFFICIENT_BUFFER when the output cannot hold the header and the next record.
//     Records carry their reference number with its sequence number, the parent's reference
//     number and the long name of the record's first long $FILE_NAME, the $STANDARD_INFORMATION
//     attributes with the folder bit for folders, and its USN and security id. Only records whose
//     USN lies between LowUsn and HighUsn are returned.
//
// The fixed metadata records 0 to 15 are not enumerated, the root folder (5) among them, unless
// `enumerateRoot` is set; the records under $Extend are, unless `enumerateExtendChildren` is
// cleared.
#pragma once

#include "platform/volume_device.h"
#include "support/ntfs_image.h"

#include <cstdint>
#include <memory>

namespace ntfs {

struct ImageVolumeOptions {
    bool enumerateRoot = false;
    bool enumerateExtendChildren = true;
};

// Shared by every device opened on the image, so the journal outlives a device, and observed by
// tests.
struct ImageVolumeState {
    std::shared_ptr<const NtfsImage> image;
    ImageVolumeOptions options;
    bool journalActive = false;
    std::uint64_t journalMaximumSize = 0;
    std::uint64_t journalAllocationDelta = 0;
    // Observations.
    int opened = 0;
    int closed = 0;
    int enumCalls = 0;
    int enumCallsFilled = 0; // calls that succeeded
};

// True when the enumeration returns a record for `record` under these options.
bool Enumerated(const NtfsImage& image, std::uint64_t record, const ImageVolumeOptions& options);

// The file attributes that a record of `e` carries.
std::uint32_t EnumAttributes(const MftEntry& e);

std::unique_ptr<platform::VolumeDevice> MakeImageVolume(std::shared_ptr<ImageVolumeState> state);

// Makes the image the volume behind `driveLetter` (other letters fail to open) until destroyed.
class ImageVolumeInstall {
  public:
    ImageVolumeInstall(char16_t driveLetter, std::shared_ptr<ImageVolumeState> state);
    ~ImageVolumeInstall();
    ImageVolumeInstall(const ImageVolumeInstall&) = delete;
    ImageVolumeInstall& operator=(const ImageVolumeInstall&) = delete;

  private:
    platform::VolumeOpener previous_;
};

} // namespace ntfs
