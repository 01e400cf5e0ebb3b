// Change-journal records laid out byte for byte as FSCTL_READ_USN_JOURNAL returns them, for the
// simulated volume and for tests that build a read's reply by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The fields a record carries that a name index reads.
struct UsnRecordFields {
    std::int64_t usn = 0;
    std::uint64_t frn = 0;
    std::uint64_t parent = 0;
    std::uint32_t reason = 0;
    std::uint32_t attributes = 0;
    std::u16string name;
};

// USN_RECORD_V2: 60 fixed bytes, the name at 60, the whole rounded up to 8.
std::vector<std::uint8_t> UsnRecordV2(const UsnRecordFields& f);
// USN_RECORD_V3: 128-bit ids (the upper halves given), 76 fixed bytes, the name at 76.
std::vector<std::uint8_t> UsnRecordV3(const UsnRecordFields& f, std::uint64_t frnHigh = 0,
                                      std::uint64_t parentHigh = 0);
// USN_RECORD_V4: a range-tracking record with one extent and no name (80 bytes).
std::vector<std::uint8_t> UsnRecordV4(const UsnRecordFields& f);

// One read's reply: the 8-byte header (the next USN), then records back to back.
class JournalBufferBuilder {
  public:
    explicit JournalBufferBuilder(std::int64_t nextUsn = 0);
    JournalBufferBuilder& add(const std::vector<std::uint8_t>& record);
    JournalBufferBuilder& addV2(const UsnRecordFields& f) { return add(UsnRecordV2(f)); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Field offsets of a V2 record, for tests that corrupt one field.
inline constexpr std::size_t kV2RecordLengthAt = 0;
inline constexpr std::size_t kV2MajorVersionAt = 4;
inline constexpr std::size_t kV2FileNameLengthAt = 56;
inline constexpr std::size_t kV2FileNameOffsetAt = 58;

} // namespace sim
