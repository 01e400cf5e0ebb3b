#include "scan/uMFTSearchFile.h"

#include "platform/volume_device.h"
#include "scan/enum_buffer_walk.h"

#include <cstring>
#include <memory>

namespace {

// The journal's size limits, used only when the volume has no journal yet.
constexpr std::uint64_t kJournalMaximumSize = 32ull << 20;
constexpr std::uint64_t kJournalAllocationDelta = 8ull << 20;

std::u16string DevicePath(char16_t driveLetter) {
    return std::u16string(u"\\\\.\\") + driveLetter + u':';
}

// Runs one scan and hands each buffer to walk(buffer, count): the bytes the call reported, at
// least the header, whose header moved the start forward.
template <typename Walk>
bool ScanVolume(char16_t driveLetter, ScanJournalPosition* position, Walk&& walk) {
    std::unique_ptr<platform::VolumeDevice> volume = platform::OpenVolume(DevicePath(driveLetter));
    if (!volume) return false;

    std::uint32_t returned = 0;
    std::uint8_t partition[32] = {};
    if (!volume->control(platform::kIoctlDiskGetPartitionInfo, nullptr, 0, partition,
                         sizeof partition, returned))
        return false;
    if (partition[26] == 0) return false; // RecognizedPartition
    if (partition[24] != 7) return false; // PartitionType: PARTITION_IFS

    std::uint8_t create[16];
    std::memcpy(create, &kJournalMaximumSize, 8);
    std::memcpy(create + 8, &kJournalAllocationDelta, 8);
    if (!volume->control(platform::kFsctlCreateUsnJournal, create, sizeof create, nullptr, 0,
                         returned))
        return false;

    std::uint8_t journal[56] = {};
    if (!volume->control(platform::kFsctlQueryUsnJournal, nullptr, 0, journal, sizeof journal,
                         returned))
        return false;
    // The journal's end before the first entry is read: whatever changes while the table is read
    // lies after it, so replaying from here misses nothing (and replays what the scan saw too).
    if (position && returned >= 24) {
        position->known = true;
        std::memcpy(&position->journalId, journal, 8);
        std::memcpy(&position->firstUsn, journal + 8, 8);
        std::memcpy(&position->startUsn, journal + 16, 8);
    }

    // MFT_ENUM_DATA_V0: StartFileReferenceNumber, LowUsn, HighUsn (the journal's NextUsn).
    std::uint8_t enumData[24] = {};
    std::memcpy(enumData + 16, journal + 16, 8);

    // Aligned for the records' 64-bit fields, and zeroed so no byte is ever uninitialised.
    std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[scan::kEnumBufferSize / 8]());
    auto* buffer = reinterpret_cast<std::uint8_t*>(storage.get());
    // Only the system's word that the table is done ends the scan well; any other failure (a
    // device error, a volume dismounted meanwhile, no resources) would leave a partial index that
    // must not pass for a whole one.
    std::uint64_t start = 0;
    for (;;) {
        const std::uint32_t error =
            volume->deviceControl(platform::kFsctlEnumUsnData, enumData, sizeof enumData, buffer,
                                  scan::kEnumBufferSize, returned);
        if (error == platform::kErrorHandleEof) break;
        if (error != 0) return false;
        std::size_t count = returned < scan::kEnumBufferSize ? returned : scan::kEnumBufferSize;
        // A buffer without its header names no place to go on from, and one whose header does not
        // move the start forward would have the scan read the same records again and again.
        if (count < scan::kEnumHeaderSize) return false;
        const std::uint64_t next = scan::EnumBufferHeader(buffer, count);
        if (next <= start) return false;
        walk(static_cast<const std::uint8_t*>(buffer), count);
        start = next;
        std::memcpy(enumData, &next, 8);
    }
    return true;
}

} // namespace

bool MFTEnumFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs) {
    return MFTEnumFiles(driveLetter, files, dirs, nullptr);
}

bool MFTEnumFilesCallback(char16_t driveLetter, TFileInfoCallback callback) {
    return MFTEnumFilesCallback(driveLetter, callback, nullptr);
}

bool MFTEnumFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs,
                  ScanJournalPosition* position) {
    files.clear();
    dirs.clear();
    Tfileinfos1::Utf16leAppender toFiles(files), toDirs(dirs);
    const scan::NarrowKernel kernel = scan::FastestNarrowKernel();
    return ScanVolume(driveLetter, position, [&](const std::uint8_t* buffer, std::size_t count) {
        Tfileinfos1::Utf16leAppender::appendEnumBuffer(buffer, count, toFiles, toDirs, kernel);
    });
}

bool MFTEnumFilesCallback(char16_t driveLetter, TFileInfoCallback callback,
                          ScanJournalPosition* position) {
    TFileInfo working; // the one record every callback is shown
    return ScanVolume(driveLetter, position, [&](const std::uint8_t* buffer, std::size_t count) {
        scan::WalkEnumBuffer(buffer, count, [&](const scan::UsnEntry& e) {
            if (!callback) return;
            working.strFileName.resize(e.nameUnits);
            for (std::size_t i = 0; i < e.nameUnits; ++i)
                working.strFileName[i] = char16_t(e.name[2 * i] | (e.name[2 * i + 1] << 8));
            working.bDirectory = e.directory;
            working.FileReferenceNumber = e.fileReferenceNumber;
            working.ParentFileReferenceNumber = e.parentFileReferenceNumber;
            callback(working);
        });
    });
}
