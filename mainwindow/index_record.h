// TIndexRecord: one entry of an index file, 72 bytes, numbers little-endian. An index file is a
// headerless run of them; its size alone gives their number.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct TIndexRecord {
    std::uint8_t NameLength; // 0..50; a larger value (a file we did not write) counts as 50
    std::uint8_t Name[50];   // the name in the ANSI code page; bytes past NameLength unused
    std::uint8_t Gap[5];     // aligns the numbers; written as zeros, never read
    std::uint8_t FileReferenceNumber[8];
    std::uint8_t ParentFileReferenceNumber[8];
};

inline constexpr std::size_t kIndexRecordSize = 72;
inline constexpr std::size_t kIndexNameBytes = 50;
// A name is cut to this many UTF-16 code units before it is converted.
inline constexpr std::size_t kIndexNameUnits = 50;
// The most records an index file of less than 4 GiB holds.
inline constexpr std::uint64_t kMaxIndexRecords = ((std::uint64_t(1) << 32) - 1) / kIndexRecordSize;

static_assert(sizeof(TIndexRecord) == kIndexRecordSize);
static_assert(offsetof(TIndexRecord, Name) == 1);
static_assert(offsetof(TIndexRecord, Gap) == 51);
static_assert(offsetof(TIndexRecord, FileReferenceNumber) == 56);
static_assert(offsetof(TIndexRecord, ParentFileReferenceNumber) == 64);
static_assert(kMaxIndexRecords == 59652323);

// On a little-endian machine a number is copied as it is: one load or store, where the byte-wise
// form can be compiled into a chain of shifts and a stall on the stack.
inline std::uint64_t LoadLe64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[i];
    }
    return v;
}

inline void StoreLe64(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            p[i] = std::uint8_t(v >> (8 * i));
    }
}
