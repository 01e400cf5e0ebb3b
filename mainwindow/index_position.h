// The position file of a drive, "<letter>s.db" beside "<letter>f.db" and "<letter>p.db": how the
// index in that pair was built and up to when, and what it takes to recognise the two files of
// that same save. It is written with the pair and put in place after both, so it may be older than
// they are, never newer; a pair that does not match it was not saved together and is not used.
//
// 88 bytes, numbers little-endian:
//    0  8  magic "QLXQPOS" and 0x1A
//    8  4  version, 1
//   12  2  the drive letter, one UTF-16 unit, as the index files' names carry it
//   14  1  how the index was built: 0 unknown, 1 scanned through the change journal, 2 walked
//   15  1  flags: bit 0 the volume serial is known; the other bits 0
//   16  4  the volume serial (0 when not known)
//   20  4  0
//   24  8  scanned: the change journal's id (else 0)
//   32  8  scanned: the USN at which the scan began (else 0)
//   40  8  walked: when the walk began, in 100-ns steps since 1601 UTC (else 0)
//   48  8  the length of "<letter>f.db" in bytes
//   56  8  its checksum (ByteChecksum over all its bytes)
//   64  8  the length of "<letter>p.db"
//   72  8  its checksum
//   80  8  the checksum of bytes 0-79
// A file of any other size, magic, version or letter, a field outside its values, or a checksum
// of its own that does not match is not one of ours.
#pragma once

#include "scan/index_origin.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct IndexFileBinding {
    std::uint64_t length = 0;
    std::uint64_t checksum = 0;
    bool operator==(const IndexFileBinding&) const = default;
};

struct IndexPosition {
    char16_t drive = 0;
    IndexOrigin origin;
    IndexFileBinding files, folders;
};

inline constexpr std::size_t kIndexPositionSize = 88;
inline constexpr std::uint32_t kIndexPositionVersion = 1;

// The file's bytes. Of the origin, only what its way of building uses is written; the rest is 0.
std::array<std::uint8_t, kIndexPositionSize> EncodeIndexPosition(const IndexPosition& position);

// Reads `size` bytes as a position file of drive `drive`. False, with `out` unchanged, when they
// are not one of ours.
bool DecodeIndexPosition(const std::uint8_t* bytes, std::size_t size, char16_t drive,
                         IndexPosition& out);
