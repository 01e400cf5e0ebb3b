#include "scan/usn_record_walk.h"

#include <cstring>

namespace scan {

namespace {

template <typename T> T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v); // every target of this program is little-endian
    return v;
}

struct Layout {
    std::size_t fixed, frn, parent, usn, reason, attributes, nameLength, nameOffset;
    bool wideIds;
};

constexpr Layout kV2{kUsnRecordV2FixedSize, 8, 16, 24, 40, 52, 56, 58, false};
constexpr Layout kV3{kUsnRecordV3FixedSize, 8, 24, 40, 56, 68, 72, 74, true};

// Reads one record of `length` bytes (already known to lie within the buffer and to cover the
// common header) into `record`.
JournalBufferStatus ReadRecord(const std::uint8_t* rec, std::size_t length, const Layout& l,
                               JournalRecord& record) {
    if (length < l.fixed) return JournalBufferStatus::Malformed;
    if (l.wideIds && (Load<std::uint64_t>(rec + l.frn + 8) != 0 ||
                      Load<std::uint64_t>(rec + l.parent + 8) != 0))
        return JournalBufferStatus::WideReference;
    const std::size_t nameOffset = Load<std::uint16_t>(rec + l.nameOffset);
    const std::size_t nameBytes = Load<std::uint16_t>(rec + l.nameLength);
    // The name may not overlap the fixed fields, must be whole UTF-16 units, and must end inside
    // its record.
    if (nameOffset < l.fixed || nameOffset > length) return JournalBufferStatus::Malformed;
    if (nameBytes % 2 != 0 || nameBytes > length - nameOffset) return JournalBufferStatus::Malformed;
    record.usn = Load<std::int64_t>(rec + l.usn);
    record.fileReference = Load<std::uint64_t>(rec + l.frn);
    record.parentReference = Load<std::uint64_t>(rec + l.parent);
    record.reason = Load<std::uint32_t>(rec + l.reason);
    record.attributes = Load<std::uint32_t>(rec + l.attributes);
    record.name.resize(nameBytes / 2);
    for (std::size_t i = 0; i < record.name.size(); ++i)
        record.name[i] = char16_t(Load<std::uint16_t>(rec + nameOffset + 2 * i));
    return JournalBufferStatus::Ok;
}

} // namespace

JournalBufferWalk WalkJournalBuffer(const std::uint8_t* buffer, std::size_t count,
                                    std::vector<JournalRecord>& out) {
    JournalBufferWalk walk;
    if (count < kJournalHeaderSize) return walk;
    walk.nextUsn = Load<std::int64_t>(buffer);
    const std::size_t before = out.size();
    auto fail = [&](JournalBufferStatus status) {
        out.resize(before);
        walk.status = status;
        walk.records = 0;
        return walk;
    };
    std::size_t pos = kJournalHeaderSize;
    while (pos < count) {
        const std::size_t left = count - pos;
        if (left < kUsnRecordCommonHeaderSize) return fail(JournalBufferStatus::Malformed);
        const std::uint8_t* rec = buffer + pos;
        const std::size_t length = Load<std::uint32_t>(rec);
        // A length below the common header (0 included) would never move the walk on; one that is
        // not a multiple of 8 would put the next record off its documented alignment.
        if (length < kUsnRecordCommonHeaderSize || length > left || length % 8 != 0)
            return fail(JournalBufferStatus::Malformed);
        const std::uint16_t major = Load<std::uint16_t>(rec + 4);
        if (major == 2 || major == 3) {
            JournalRecord record;
            const JournalBufferStatus status = ReadRecord(rec, length, major == 2 ? kV2 : kV3, record);
            if (status != JournalBufferStatus::Ok) return fail(status);
            out.push_back(std::move(record));
            ++walk.records;
        } else if (major != 4) {
            return fail(JournalBufferStatus::UnknownVersion);
        }
        pos += length;
    }
    walk.status = JournalBufferStatus::Ok;
    return walk;
}

} // namespace scan
