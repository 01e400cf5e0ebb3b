/*
 * Keeps an in-memory change journal as finished record bytes and answers query and read controls
 * from it. The typed writes stamp the next USN into the fields, build the bytes and pass them to
 * writeRaw, the one place that appends a record and moves the end forward. Records therefore stay
 * in ascending USN order, which trimming and reading rely on when they search for the first record
 * at or above a USN.
 */
#include "platform/sim/sim_journal.h"

#include <algorithm>
#include <cstring>

namespace sim {

SimJournal::SimJournal(std::uint64_t id, std::int64_t firstUsn) : id_(id), next_(firstUsn) {}

std::int64_t SimJournal::write(UsnRecordFields fields, int majorVersion) {
    fields.usn = next_;
    return writeRaw(majorVersion == 3 ? UsnRecordV3(fields) : UsnRecordV2(fields));
}

std::int64_t SimJournal::writeV4(UsnRecordFields fields) {
    fields.usn = next_;
    return writeRaw(UsnRecordV4(fields));
}

// The USN grows by the record's size: starting at 0, a 72-byte record takes USN 0 and the next one
// 72. A USN inside the bytes is left as given.
std::int64_t SimJournal::writeRaw(std::vector<std::uint8_t> bytes) {
    const std::int64_t usn = next_;
    next_ += std::int64_t(bytes.size());
    records_.push_back(Stored{usn, std::move(bytes), false});
    return usn;
}

void SimJournal::endReadHere() {
    if (!records_.empty()) records_.back().endsRead = true;
}

void SimJournal::trimBefore(std::int64_t usn) {
    // When every record is below `usn` the search gives end() and the whole list goes; firstUsn()
    // then falls back to the journal's end.
    records_.erase(records_.begin(),
                   std::find_if(records_.begin(), records_.end(),
                                [&](const Stored& r) { return r.usn >= usn; }));
}

void SimJournal::restamp(std::uint64_t newId) {
    id_ = newId;
    records_.clear();
}

std::uint32_t SimJournal::query(void* out, std::uint32_t outSize, std::uint32_t& returned) const {
    returned = 0;
    if (outSize < 56) return platform::kErrorInsufficientBuffer;
    std::uint8_t data[56] = {};
    const std::int64_t first = firstUsn();
    const std::int64_t maxUsn = 0x7FFF'FFFF'FFFF'0000LL;
    const std::uint64_t maximumSize = 32ull << 20, allocationDelta = 8ull << 20;
    std::memcpy(data, &id_, 8);
    std::memcpy(data + 8, &first, 8);
    std::memcpy(data + 16, &next_, 8);
    std::memcpy(data + 32, &maxUsn, 8); // LowestValidUsn (24) stays 0
    std::memcpy(data + 40, &maximumSize, 8);
    std::memcpy(data + 48, &allocationDelta, 8);
    std::memcpy(out, data, 56);
    returned = 56;
    return 0;
}

std::uint32_t SimJournal::read(const void* in, std::uint32_t inSize, void* out,
                               std::uint32_t outSize, std::uint32_t& returned) const {
    returned = 0;
    if (!in || (inSize != 40 && inSize != 48) || !out) return platform::kErrorInvalidParameter;
    const auto* input = static_cast<const std::uint8_t*>(in);
    std::int64_t start;
    std::uint64_t id;
    std::memcpy(&start, input, 8);
    std::memcpy(&id, input + 32, 8);
    // Checked before the start, because a restamped journal is empty and would otherwise report an
    // old position as deleted rather than the id as stale.
    if (id != id_) return staleIdError;
    if (start != 0 && start < firstUsn()) return platform::kErrorJournalEntryDeleted;
    if (outSize < 8) return platform::kErrorInsufficientBuffer;

    // At least 8, so that `room - used` cannot wrap below zero when readBufferBytes is set smaller
    // than the header.
    const std::size_t room = std::max<std::size_t>(8, std::min<std::size_t>(outSize, readBufferBytes));
    auto it = std::find_if(records_.begin(), records_.end(),
                           [&](const Stored& r) { return r.usn >= start; });
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t used = 8;
    while (it != records_.end() && it->bytes.size() <= room - used) {
        std::memcpy(bytes + used, it->bytes.data(), it->bytes.size());
        used += it->bytes.size();
        const bool ends = it->endsRead;
        ++it;
        if (ends) break;
    }
    if (used == 8 && it != records_.end()) return platform::kErrorInsufficientBuffer;
    // A start beyond the end is handed back unchanged, so the caller's position does not move
    // backwards.
    const std::int64_t header = it != records_.end() ? it->usn : std::max(next_, start);
    std::memcpy(bytes, &header, 8);
    returned = std::uint32_t(used);
    return 0;
}

} // namespace sim
