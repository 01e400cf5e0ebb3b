// A simulated NTFS volume for tests: it answers the controls of the change-journal scan and of the
// journal reader, and either replays a stream of enumeration buffers laid out exactly as the system
// returns them or lists a changing tree (platform/sim/sim_file_system.h).
#pragma once

#include "platform/sim/sim_file_system.h"
#include "platform/volume_device.h"

#include <functional>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// Builds one enumeration buffer by hand: the header, then USN_RECORD_V2 records.
class EnumBufferBuilder {
  public:
    explicit EnumBufferBuilder(std::uint64_t header = 0);
    // A well-formed record: RecordLength = (60 + name bytes) rounded up to 8, name at offset 60.
    EnumBufferBuilder& add(std::u16string_view name, std::uint32_t attributes, std::uint64_t frn,
                           std::uint64_t parent);
    // A record with its length fields given explicitly; `bytes` is how much space it takes in the
    // buffer (at least 60), the name is written at `nameOffset` if it fits.
    EnumBufferBuilder& addRaw(std::uint32_t recordLength, std::uint16_t nameOffset,
                              std::uint16_t nameLength, std::u16string_view name,
                              std::uint32_t attributes, std::uint64_t frn, std::uint64_t parent,
                              std::size_t bytes);
    // Raw bytes appended as they are.
    EnumBufferBuilder& addBytes(const std::vector<std::uint8_t>& bytes);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// What a test can set, and what the volume saw. Shared between the test and every device opened
// from it, so it outlives the device.
struct SimVolumeState {
    enum class Stage { None, Open, PartitionQuery, JournalCreate, JournalQuery, Enum, JournalRead };

    // When set, the volume is this changing tree: the journal query and reads are its journal's,
    // and the enumeration lists the tree as it is at each call (`buffers` and `nextUsn` unused).
    std::shared_ptr<SimFileSystem> fileSystem;
    // Called before each enumeration call of each opened device, with its 1-based number: a test
    // changes the tree there to make changes during a scan.
    std::function<void(int call)> beforeEnumCall;

    // The buffers the enumeration calls return, in order; after the last one a call fails with
    // ERROR_HANDLE_EOF, as the system says that the table is done. Each entry is exactly what the
    // call reports: its size is the returned byte count.
    std::vector<std::vector<std::uint8_t>> buffers;
    std::uint8_t partitionType = 7;
    std::uint8_t recognizedPartition = 1;
    std::int64_t nextUsn = 0x1234'5678'9ABCLL;
    Stage failAt = Stage::None;
    int failAtEnumCall = 0; // with failAt == Enum: the 1-based call of each opened device that fails
    int failAtReadCall = 1; // with failAt == JournalRead: likewise for the journal reads
    // The error code the failing call reports (ERROR_HANDLE_EOF makes a failing enumeration call
    // the normal end of the table).
    std::uint32_t failCode = platform::kErrorGenFailure;

    // Observations.
    int opened = 0;
    int closed = 0;
    std::vector<std::u16string> openedPaths;
    std::vector<Stage> stagesSeen;
    struct EnumInput {
        std::uint64_t startFileReferenceNumber;
        std::int64_t lowUsn;
        std::int64_t highUsn;
    };
    std::vector<EnumInput> enumInputs;
    std::vector<std::uint64_t> journalCreateInput; // MaximumSize, AllocationDelta of the last create
};

// Reads the enum.bin that the corpus generator writes: frames of (u32 count, count bytes).
// Throws std::runtime_error when the file cannot be read or a frame is cut short.
std::vector<std::vector<std::uint8_t>> ReadEnumBin(const std::string& path);

// Installs the simulated volume as the one behind `driveLetter` (other letters fail to open)
// until the returned guard is destroyed.
class SimVolumeInstall {
  public:
    SimVolumeInstall(char16_t driveLetter, std::shared_ptr<SimVolumeState> state);
    ~SimVolumeInstall();
    SimVolumeInstall(const SimVolumeInstall&) = delete;
    SimVolumeInstall& operator=(const SimVolumeInstall&) = delete;

  private:
    platform::VolumeOpener previous_;
};

std::unique_ptr<platform::VolumeDevice> MakeSimVolume(std::shared_ptr<SimVolumeState> state);

} // namespace sim
