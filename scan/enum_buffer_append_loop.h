// The scan's loop over one enumeration buffer, for a given way of narrowing names: the walk of
// scan::WalkEnumBuffer and the appender's append in one body, so that both lists' bookkeeping
// stays in registers from the first record to the last.
//
// Included only by the files that instantiate it (scan/enum_buffer_append.cpp, and
// scan/enum_buffer_append_avx2.cpp for its instruction set), after everything else they include.
// `Narrow::block(dst, src, units)` is scan::NarrowBlockIfFits in one kernel's instructions.
#pragma once

#include "scan/enum_buffer_walk.h"
#include "scan/tfileinfos1.h"

#include <cstdint>

template <typename Narrow>
[[gnu::always_inline]] inline void Tfileinfos1::Utf16leAppender::put(
    Utf16leAppender& a, Cursor& c, const std::uint8_t* bytes, std::size_t units,
    std::size_t readable, std::uint64_t frn, std::uint64_t parent) {
    if ((reinterpret_cast<std::uintptr_t>(c.steps) & (kCheckpointEvery - 1)) == 0) {
        a.cursor_ = c;
        a.startBlock();
        c = a.cursor_;
    }
    Entry* const e = c.next;
    std::uint64_t begin;
    // Blocks of 32 units: each reads 64 bytes of the source and writes 32 bytes of the store,
    // whatever the name's length, so both must be there.
    const std::size_t blocks = units == 0 ? 1 : (units + kBlockUnits - 1) / kBlockUnits;
    const std::size_t room = std::size_t(c.end - c.at);
    bool narrow = readable >= 2 * kBlockUnits * blocks && room >= kBlockUnits * blocks;
    if (narrow) {
        if (blocks == 1) {
            narrow = Narrow::block(c.at, bytes, units);
        } else {
            std::size_t k = 0;
            for (; k + kBlockUnits < units; k += kBlockUnits)
                narrow &= Narrow::block(c.at + k, bytes + 2 * k, kBlockUnits);
            narrow &= Narrow::block(c.at + k, bytes + 2 * k, units - k);
        }
    }
    if (narrow) {
        begin = std::uint64_t(reinterpret_cast<std::uintptr_t>(c.at)) + c.delta;
        *e = Entry{frn, parent, packName(begin, units, false)};
        c.at += units;
    } else {
        a.cursor_ = c;
        a.appendOther(bytes, units, frn, parent);
        c = a.cursor_;
        begin = unpackName(e->packed).offset;
    }
    *c.steps = stepBetween(c.before, begin);
    c.before = begin;
    ++c.steps;
    c.next = e + 1;
}

template <typename Narrow>
std::size_t Tfileinfos1::Utf16leAppender::appendRecords(const std::uint8_t* buffer,
                                                        std::size_t count,
                                                        Utf16leAppender& files,
                                                        Utf16leAppender& dirs) {
    using scan::kUsnRecordFixedSize;
    using scan::loadLE;
    if (count < scan::kEnumHeaderSize) return 0;
    std::size_t delivered = 0;
    const std::uint8_t* rec = buffer + scan::kEnumHeaderSize;
    const std::uint8_t* const end = buffer + count;
    Cursor f = files.cursor_, d = dirs.cursor_;
    Utf16leAppender* busy = nullptr; // the one whose own state a failure has left right
    try {
        while (std::size_t(end - rec) >= kUsnRecordFixedSize) {
            const std::size_t left = std::size_t(end - rec);
            const std::uint32_t recordLength = loadLE<std::uint32_t>(rec);
            const std::size_t extent = recordLength == 0 ? left : recordLength;
            // Both below the fixed part (wrapping around) and past the reported bytes.
            if (extent - kUsnRecordFixedSize > left - kUsnRecordFixedSize) break;
            const std::size_t nameOffset = loadLE<std::uint16_t>(rec + 58);
            const std::size_t nameBytes = loadLE<std::uint16_t>(rec + 56) & ~std::size_t(1);
            if (nameOffset + nameBytes > extent) break; // 16-bit numbers: no overflow
            const std::uint64_t frn = loadLE<std::uint64_t>(rec + 8);
            const std::uint64_t parent = loadLE<std::uint64_t>(rec + 16);
            const bool directory = (loadLE<std::uint32_t>(rec + 52) & 0x10) != 0;
            if (directory) {
                busy = &dirs;
                put<Narrow>(dirs, d, rec + nameOffset, nameBytes / 2, left - nameOffset, frn,
                            parent);
            } else {
                busy = &files;
                put<Narrow>(files, f, rec + nameOffset, nameBytes / 2, left - nameOffset, frn,
                            parent);
            }
            ++delivered;
            if (recordLength == 0) break;
            rec += recordLength;
        }
    } catch (...) {
        // The failing appender put its own state right (and left the element out); the other's
        // is here.
        if (busy != &files) files.cursor_ = f;
        if (busy != &dirs) dirs.cursor_ = d;
        throw;
    }
    files.cursor_ = f;
    dirs.cursor_ = d;
    return delivered;
}
