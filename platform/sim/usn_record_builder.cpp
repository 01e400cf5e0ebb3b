/*
 * Lays out change-journal records of versions 2, 3 and 4 as byte vectors and joins records into a
 * read's reply. Each record starts as a zeroed vector of its final size and fields are then put at
 * fixed offsets, so whatever is not set, such as the time stamp, reads as 0. The buffer builder
 * starts with the 8-byte header and appends finished records behind it.
 */
#include "platform/sim/usn_record_builder.h"

#include <cstring>

namespace sim {

namespace {

template <typename T> void Put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
}

// Keeps records that lie back to back on 8-byte boundaries: 78 becomes 80, and 72 stays 72.
std::size_t Rounded(std::size_t n) { return (n + 7) & ~std::size_t(7); }

void PutName(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) Put<std::uint16_t>(b, at + 2 * i, name[i]);
}

} // namespace

std::vector<std::uint8_t> UsnRecordV2(const UsnRecordFields& f) {
    std::vector<std::uint8_t> b(Rounded(60 + 2 * f.name.size()), 0);
    Put<std::uint32_t>(b, 0, std::uint32_t(b.size()));
    Put<std::uint16_t>(b, 4, 2);
    Put<std::uint64_t>(b, 8, f.frn);
    Put<std::uint64_t>(b, 16, f.parent);
    Put<std::int64_t>(b, 24, f.usn);
    Put<std::uint32_t>(b, 40, f.reason);
    Put<std::uint32_t>(b, 52, f.attributes);
    Put<std::uint16_t>(b, 56, std::uint16_t(2 * f.name.size()));
    Put<std::uint16_t>(b, 58, 60);
    PutName(b, 60, f.name);
    return b;
}

std::vector<std::uint8_t> UsnRecordV3(const UsnRecordFields& f, std::uint64_t frnHigh,
                                      std::uint64_t parentHigh) {
    // Ids take 16 bytes here instead of 8, low half first, so the fields after both ids sit 16
    // bytes later than in version 2: the USN moves from 24 to 40.
    std::vector<std::uint8_t> b(Rounded(76 + 2 * f.name.size()), 0);
    Put<std::uint32_t>(b, 0, std::uint32_t(b.size()));
    Put<std::uint16_t>(b, 4, 3);
    Put<std::uint64_t>(b, 8, f.frn);
    Put<std::uint64_t>(b, 16, frnHigh);
    Put<std::uint64_t>(b, 24, f.parent);
    Put<std::uint64_t>(b, 32, parentHigh);
    Put<std::int64_t>(b, 40, f.usn);
    Put<std::uint32_t>(b, 56, f.reason);
    Put<std::uint32_t>(b, 68, f.attributes);
    Put<std::uint16_t>(b, 72, std::uint16_t(2 * f.name.size()));
    Put<std::uint16_t>(b, 74, 76);
    PutName(b, 76, f.name);
    return b;
}

std::vector<std::uint8_t> UsnRecordV4(const UsnRecordFields& f) {
    // 64 fixed bytes plus one 16-byte extent; the name and attributes in `f` are not used.
    std::vector<std::uint8_t> b(80, 0);
    Put<std::uint32_t>(b, 0, 80);
    Put<std::uint16_t>(b, 4, 4);
    Put<std::uint64_t>(b, 8, f.frn);
    Put<std::uint64_t>(b, 24, f.parent);
    Put<std::int64_t>(b, 40, f.usn);
    Put<std::uint32_t>(b, 48, f.reason);
    Put<std::uint16_t>(b, 60, 1);  // NumberOfExtents
    Put<std::uint16_t>(b, 62, 16); // ExtentSize
    Put<std::int64_t>(b, 72, 4096); // the extent's Length; its Offset (64) stays 0
    return b;
}

// The header is the caller's to choose; add() does not advance it.
JournalBufferBuilder::JournalBufferBuilder(std::int64_t nextUsn) : bytes_(8) {
    Put<std::int64_t>(bytes_, 0, nextUsn);
}

JournalBufferBuilder& JournalBufferBuilder::add(const std::vector<std::uint8_t>& record) {
    bytes_.insert(bytes_.end(), record.begin(), record.end());
    return *this;
}

} // namespace sim
