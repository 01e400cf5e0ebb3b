/*
 * Plays the part of a volume device for tests, driven by a shared state object that also collects
 * what was asked of it. An install guard swaps the process's volume opener; opening the chosen
 * drive path then yields a device that logs each known control, applies a planned failure and
 * gives its answer. Journal queries and enumerations come from the simulated file system when one
 * is set, otherwise from preset values and buffers, which the builder or a file of length-prefixed
 * frames can supply. The state is read at each call, so a test can change it between controls.
 */
#include "platform/sim/sim_volume.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace sim {

namespace {

// These copy in the machine's byte order and work at unaligned offsets; the vector must already
// reach past the value's last byte.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }
void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) { std::memcpy(&b[at], &v, 8); }

class SimVolume : public platform::VolumeDevice {
  public:
    explicit SimVolume(std::shared_ptr<SimVolumeState> s) : s_(std::move(s)) { ++s_->opened; }
    // When `opened` equals `closed`, every device made from this state has been destroyed.
    ~SimVolume() override { ++s_->closed; }

    std::uint32_t deviceControl(std::uint32_t code, const void* in, std::uint32_t inSize,
                                void* out, std::uint32_t outSize,
                                std::uint32_t& returned) override {
        using Stage = SimVolumeState::Stage;
        returned = 0;
        switch (code) {
        case platform::kIoctlDiskGetPartitionInfo: {
            // Logged before the failure check, so a test sees the stage even when it is the one
            // set to fail.
            s_->stagesSeen.push_back(Stage::PartitionQuery);
            if (s_->failAt == Stage::PartitionQuery) return s_->failCode;
            if (outSize < 32) return platform::kErrorInsufficientBuffer;
            auto* p = static_cast<std::uint8_t*>(out);
            std::memset(p, 0, 32);
            p[24] = s_->partitionType;
            p[26] = s_->recognizedPartition;
            returned = 32;
            return 0;
        }
        case platform::kFsctlCreateUsnJournal: {
            s_->stagesSeen.push_back(Stage::JournalCreate);
            // The input is kept before its size is judged, so a longer one still records its first
            // two values; only exactly 16 bytes succeed.
            if (inSize >= 16) {
                std::uint64_t v[2];
                std::memcpy(v, in, 16);
                s_->journalCreateInput = {v[0], v[1]};
            }
            if (s_->failAt == Stage::JournalCreate) return s_->failCode;
            return inSize == 16 ? 0 : platform::kErrorInvalidParameter;
        }
        case platform::kFsctlQueryUsnJournal: {
            s_->stagesSeen.push_back(Stage::JournalQuery);
            if (s_->failAt == Stage::JournalQuery) return s_->failCode;
            if (s_->fileSystem) return s_->fileSystem->journal().query(out, outSize, returned);
            if (outSize < 56) return platform::kErrorInsufficientBuffer;
            auto* p = static_cast<std::uint8_t*>(out);
            std::memset(p, 0, 56);
            // Only NextUsn is filled in; the journal id and the other fields read as 0.
            std::memcpy(p + 16, &s_->nextUsn, 8);
            returned = 56;
            return 0;
        }
        case platform::kFsctlEnumUsnData: {
            s_->stagesSeen.push_back(Stage::Enum);
            if (inSize != 24) return platform::kErrorInvalidParameter;
            SimVolumeState::EnumInput input;
            std::memcpy(&input.startFileReferenceNumber, in, 8);
            std::memcpy(&input.lowUsn, static_cast<const std::uint8_t*>(in) + 8, 8);
            std::memcpy(&input.highUsn, static_cast<const std::uint8_t*>(in) + 16, 8);
            s_->enumInputs.push_back(input);
            int call = ++enumCalls_; // each opened device enumerates from its first buffer
            // Runs before the failure check and the listing, so a change made to the tree here can
            // show in this same call's result.
            if (s_->beforeEnumCall) s_->beforeEnumCall(call);
            // Fails this call and each later one on the device; with failAtEnumCall left at 0 even
            // the first call fails.
            if (s_->failAt == Stage::Enum && call >= s_->failAtEnumCall) return s_->failCode;
            if (s_->fileSystem)
                return s_->fileSystem->enumerate(input.startFileReferenceNumber, out, outSize, returned);
            // With two buffers, calls 1 and 2 return them and call 3 reports the end of the table.
            // The start number in the input plays no part in the choice.
            if (std::size_t(call) > s_->buffers.size()) return platform::kErrorHandleEof;
            const auto& b = s_->buffers[call - 1];
            if (b.size() > outSize) return platform::kErrorInsufficientBuffer;
            if (!b.empty()) std::memcpy(out, b.data(), b.size()); // an empty one has no data()
            returned = std::uint32_t(b.size());
            return 0;
        }
        case platform::kFsctlReadUsnJournal: {
            s_->stagesSeen.push_back(Stage::JournalRead);
            const int call = ++readCalls_;
            if (s_->failAt == Stage::JournalRead && call >= s_->failAtReadCall) return s_->failCode;
            if (!s_->fileSystem) return platform::kErrorJournalNotActive;
            return s_->fileSystem->journal().read(in, inSize, out, outSize, returned);
        }
        default:
            return platform::kErrorInvalidParameter;
        }
    }

  private:
    std::shared_ptr<SimVolumeState> s_;
    int enumCalls_ = 0;
    int readCalls_ = 0;
};

} // namespace

EnumBufferBuilder::EnumBufferBuilder(std::uint64_t header) : bytes_(8) { put64(bytes_, 0, header); }

EnumBufferBuilder& EnumBufferBuilder::add(std::u16string_view name, std::uint32_t attributes,
                                          std::uint64_t frn, std::uint64_t parent) {
    // A 5-unit name gives 60 + 10 = 70, rounded up to 72.
    std::size_t length = (60 + name.size() * 2 + 7) & ~std::size_t(7);
    return addRaw(std::uint32_t(length), 60, std::uint16_t(name.size() * 2), name, attributes, frn,
                  parent, length);
}

EnumBufferBuilder& EnumBufferBuilder::addRaw(std::uint32_t recordLength, std::uint16_t nameOffset,
                                             std::uint16_t nameLength, std::u16string_view name,
                                             std::uint32_t attributes, std::uint64_t frn,
                                             std::uint64_t parent, std::size_t bytes) {
    // The fixed part is 60 bytes, and the writes below need that much room whatever recordLength
    // claims.
    if (bytes < 60) bytes = 60;
    std::size_t at = bytes_.size();
    bytes_.resize(at + bytes, 0);
    put32(bytes_, at, recordLength);
    put16(bytes_, at + 4, 2); // MajorVersion
    put64(bytes_, at + 8, frn);
    put64(bytes_, at + 16, parent);
    put32(bytes_, at + 52, attributes);
    put16(bytes_, at + 56, nameLength);
    put16(bytes_, at + 58, nameOffset);
    // The name goes in last, so an offset below 60 overwrites fixed fields. Units that would run
    // past the record are dropped: with 64 bytes and offset 60, two units fit.
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::size_t p = at + nameOffset + 2 * i;
        if (p + 2 > bytes_.size()) break;
        put16(bytes_, p, name[i]);
    }
    return *this;
}

EnumBufferBuilder& EnumBufferBuilder::addBytes(const std::vector<std::uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<std::vector<std::uint8_t>> ReadEnumBin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::vector<std::uint8_t>> frames;
    for (;;) {
        std::uint8_t lenBytes[4];
        in.read(reinterpret_cast<char*>(lenBytes), 4);
        // No bytes at all is the normal end of the file; one to three mean that a length was cut
        // short. A frame of length 0 is kept as an empty buffer.
        if (in.gcount() == 0) break;
        if (in.gcount() != 4) throw std::runtime_error("cut-short frame length in " + path);
        std::uint32_t n;
        std::memcpy(&n, lenBytes, 4);
        std::vector<std::uint8_t> frame(n);
        in.read(reinterpret_cast<char*>(frame.data()), n);
        if (std::uint32_t(in.gcount()) != n) throw std::runtime_error("cut-short frame in " + path);
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::unique_ptr<platform::VolumeDevice> MakeSimVolume(std::shared_ptr<SimVolumeState> state) {
    return std::make_unique<SimVolume>(std::move(state));
}

SimVolumeInstall::SimVolumeInstall(char16_t driveLetter, std::shared_ptr<SimVolumeState> state) {
    std::u16string path = std::u16string(u"\\\\.\\") + driveLetter + u':';
    previous_ = platform::SetVolumeOpenerForTests(
        [path, state](const std::u16string& asked) -> std::unique_ptr<platform::VolumeDevice> {
            // Recorded before the check, so refused paths are listed too. The comparison is exact:
            // a letter in the other case or a trailing backslash does not open.
            state->openedPaths.push_back(asked);
            if (asked != path || state->failAt == SimVolumeState::Stage::Open) return nullptr;
            return MakeSimVolume(state);
        });
}

// Nested guards must be destroyed in reverse order of creation, as each puts back the opener it
// found.
SimVolumeInstall::~SimVolumeInstall() { platform::SetVolumeOpenerForTests(std::move(previous_)); }

} // namespace sim
