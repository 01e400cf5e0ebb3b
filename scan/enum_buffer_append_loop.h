// The scan's loop over one enumeration buffer, for a given way of narrowing names: the walk of
// scan::WalkEnumBuffer and the appender's append without a call or a callback per record, each
// list's bookkeeping in registers while its records are appended.
//
// Included only by the files that instantiate it (scan/enum_buffer_append.cpp, and
// scan/enum_buffer_append_avx2.cpp for its instruction set), after everything else they include.
// `Narrow::block(dst, src, units)` is scan::NarrowBlockIfFits in one kernel's instructions.
#pragma once

#include "scan/enum_buffer_walk.h"
#include "scan/tfileinfos1.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename Narrow>
[[gnu::always_inline]] inline void Tfileinfos1::Utf16leAppender::put(
    Utf16leAppender& a, Cursor& c, const std::uint8_t* bytes, std::size_t units,
    std::size_t readable, const std::uint8_t* numbers) {
    // The rare ways run on the appender's own state, which they leave right if they fail.
    if ((reinterpret_cast<std::uintptr_t>(c.steps) & (kCheckpointEvery - 1)) == 0) {
        a.cursor_ = c;
        a.startBlock();
        c = a.cursor_;
    }
    Entry* const e = c.next;
    std::uint64_t begin;
    // Blocks of 32 units: each reads 64 bytes of the source and writes 32 bytes of the store,
    // whatever the name's length, so both must be there. Nine names in ten take one block.
    const std::size_t room = std::size_t(a.nameEnd_ - c.at);
    bool narrow;
    if (units <= kBlockUnits) {
        narrow = readable >= 2 * kBlockUnits && room >= kBlockUnits &&
                 Narrow::block(c.at, bytes, units);
    } else {
        const std::size_t blocks = (units + kBlockUnits - 1) / kBlockUnits;
        narrow = readable >= 2 * kBlockUnits * blocks && room >= kBlockUnits * blocks;
        if (narrow) {
            std::size_t k = 0;
            for (; k + kBlockUnits < units; k += kBlockUnits)
                narrow &= Narrow::block(c.at + k, bytes + 2 * k, kBlockUnits);
            narrow &= Narrow::block(c.at + k, bytes + 2 * k, units - k);
        }
    }
    if (narrow) {
        begin = std::uint64_t(reinterpret_cast<std::uintptr_t>(c.at)) + a.delta_;
        static_assert(offsetof(Entry, frn) == 0 && offsetof(Entry, parent) == 8);
        std::memcpy(static_cast<void*>(e), numbers, 16); // both numbers, as the record has them
        e->packed = packName(begin, units, false);
        c.at += units;
    } else {
        a.cursor_ = c;
        a.appendOther(bytes, units, numbers);
        c = a.cursor_;
        begin = unpackName(e->packed).offset;
    }
    *c.steps = stepBetween(c.before, begin);
    c.before = begin;
    ++c.steps;
    c.next = e + 1;
}

template <typename Narrow>
void Tfileinfos1::Utf16leAppender::appendQueued(Utf16leAppender& a, const std::uint8_t* const* records,
                                                std::size_t n, const std::uint8_t* end) {
    using scan::loadLE;
    Cursor c = a.cursor_;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* const rec = records[k];
        const std::size_t nameOffset = loadLE<std::uint16_t>(rec + 58);
        const std::size_t units = loadLE<std::uint16_t>(rec + 56) / 2;
        put<Narrow>(a, c, rec + nameOffset, units, std::size_t(end - rec) - nameOffset, rec + 8);
    }
    a.cursor_ = c;
}

template <typename Narrow>
std::size_t Tfileinfos1::Utf16leAppender::appendRecords(const std::uint8_t* buffer,
                                                        std::size_t count,
                                                        Utf16leAppender& files,
                                                        Utf16leAppender& dirs) {
    using scan::kUsnRecordFixedSize;
    using scan::loadLE;
    if (count < scan::kEnumHeaderSize) return 0;
    const std::uint8_t* rec = buffer + scan::kEnumHeaderSize;
    const std::uint8_t* const end = buffer + count;
    std::size_t delivered = 0;
    // The records are walked a batch at a time, each found and checked once and noted for its
    // list without a branch (files and folders come mixed, in runs too short to foresee), then
    // each list's are appended together, with that list's bookkeeping alone in registers. The
    // order within each list is the buffer's.
    constexpr std::size_t kBatch = 256;
    const std::uint8_t* queued[2][kBatch];
    bool more = true;
    while (more) {
        std::size_t nFiles = 0, nDirs = 0;
        while (nFiles + nDirs < kBatch) {
            if (std::size_t(end - rec) < kUsnRecordFixedSize) {
                more = false;
                break;
            }
            const std::size_t left = std::size_t(end - rec);
            const std::uint32_t recordLength = loadLE<std::uint32_t>(rec);
            const std::size_t extent = recordLength == 0 ? left : recordLength;
            // Both below the fixed part (wrapping around) and past the reported bytes.
            const std::size_t nameOffset = loadLE<std::uint16_t>(rec + 58);
            const std::size_t nameBytes = loadLE<std::uint16_t>(rec + 56) & ~std::size_t(1);
            if (extent - kUsnRecordFixedSize > left - kUsnRecordFixedSize ||
                nameOffset + nameBytes > extent) { // 16-bit numbers: no overflow
                more = false;
                break;
            }
            const std::size_t folder = (loadLE<std::uint32_t>(rec + 52) >> 4) & 1;
            queued[0][nFiles] = rec;
            queued[1][nDirs] = rec;
            nFiles += 1 - folder;
            nDirs += folder;
            if (recordLength == 0) {
                more = false;
                break;
            }
            rec += recordLength;
        }
        appendQueued<Narrow>(files, queued[0], nFiles, end);
        appendQueued<Narrow>(dirs, queued[1], nDirs, end);
        delivered += nFiles + nDirs;
    }
    return delivered;
}
