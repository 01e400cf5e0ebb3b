// The walk over one buffer that FSCTL_ENUM_USN_DATA filled: an 8-byte header (the reference number
// to start the next call from), then USN_RECORD_V2 records back to back.
//
// Only the bytes the call reported are read. A record is delivered when its fixed part (60 bytes)
// and its name lie within them; a RecordLength of 0 delivers the record and ends the walk, as the
// system's own buffers never carry one. A record that does not fit (a RecordLength from 1 to 59 or
// past the reported bytes, a name that reaches past its record or past the reported bytes) ends
// the walk of that buffer without being delivered: the rest of such a buffer cannot be trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scan {

inline constexpr std::size_t kEnumBufferSize = 512000;
inline constexpr std::size_t kEnumHeaderSize = 8;
inline constexpr std::size_t kUsnRecordFixedSize = 60;

// A record as the walk reads it. The name is UTF-16LE at `name`, possibly unaligned.
struct UsnEntry {
    const std::uint8_t* name;
    std::size_t nameUnits;
    std::size_t readable; // bytes that lie within the reported ones from `name` on, 2 * nameUnits or more
    bool directory;
    std::uint64_t fileReferenceNumber;
    std::uint64_t parentFileReferenceNumber;
};

template <typename T> inline T loadLE(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v); // every target of this program is little-endian
    return v;
}

// The header of a buffer that reported `count` bytes; 0 when the count does not even cover it.
inline std::uint64_t EnumBufferHeader(const std::uint8_t* buffer, std::size_t count) {
    return count >= kEnumHeaderSize ? loadLE<std::uint64_t>(buffer) : 0;
}

// Calls deliver(const UsnEntry&) for each record of the buffer, in buffer order. Returns the
// number of records delivered.
template <typename Deliver>
std::size_t WalkEnumBuffer(const std::uint8_t* buffer, std::size_t count, Deliver&& deliver) {
    std::size_t delivered = 0;
    std::size_t pos = kEnumHeaderSize;
    while (count > pos && count - pos >= kUsnRecordFixedSize) {
        const std::uint8_t* rec = buffer + pos;
        const std::size_t left = count - pos;
        const std::uint32_t recordLength = loadLE<std::uint32_t>(rec);
        const std::size_t extent = recordLength == 0 ? left : recordLength;
        if (extent < kUsnRecordFixedSize || extent > left) break;
        const std::size_t nameOffset = loadLE<std::uint16_t>(rec + 58);
        const std::size_t nameBytes = loadLE<std::uint16_t>(rec + 56);
        const std::size_t nameUnits = nameBytes / 2;
        if (nameOffset > extent || nameUnits * 2 > extent - nameOffset) break;
        UsnEntry e{rec + nameOffset, nameUnits, left - nameOffset,
                   (loadLE<std::uint32_t>(rec + 52) & 0x10) != 0,
                   loadLE<std::uint64_t>(rec + 8), loadLE<std::uint64_t>(rec + 16)};
        deliver(static_cast<const UsnEntry&>(e));
        ++delivered;
        if (recordLength == 0) break;
        pos += recordLength;
    }
    return delivered;
}

} // namespace scan
