// The simulated volume's change journal: records kept as the bytes a read returns, USNs that are
// byte offsets in the journal's stream, and the answers to FSCTL_QUERY_USN_JOURNAL and
// FSCTL_READ_USN_JOURNAL that the documentation gives.
//
// A read starts at the first record whose USN is at least StartUsn (StartUsn 0: the first record
// kept), returns whole records while they fit in the smaller of the caller's buffer and
// `readBufferBytes`, and stops early after a record marked with endReadHere(). The header is the
// USN of the first record not returned, or the journal's NextUsn when none is left. A read with
// another journal id fails with `staleIdError` (the documentation names no code); a nonzero
// StartUsn below the first USN kept fails with ERROR_JOURNAL_ENTRY_DELETED; a buffer that cannot
// hold the header and the next record fails with ERROR_INSUFFICIENT_BUFFER.
#pragma once

#include "platform/sim/usn_record_builder.h"
#include "platform/volume_device.h"

#include <cstdint>
#include <vector>

namespace sim {

class SimJournal {
  public:
    explicit SimJournal(std::uint64_t id, std::int64_t firstUsn = 0);

    std::uint64_t id() const { return id_; }
    std::int64_t firstUsn() const { return records_.empty() ? next_ : records_.front().usn; }
    std::int64_t nextUsn() const { return next_; }
    std::size_t recordCount() const { return records_.size(); }

    // Writes a record at the journal's end as version 2 or 3; its USN is filled in and returned.
    std::int64_t write(UsnRecordFields fields, int majorVersion = 2);
    // A range-tracking record (version 4) about `fields.frn`.
    std::int64_t writeV4(UsnRecordFields fields);
    // Bytes written as they are (tests: unknown versions, ids that do not fit in 64 bits).
    std::int64_t writeRaw(std::vector<std::uint8_t> bytes);
    // The read that returns the last record written ends after it: a rename's two halves, for
    // one, can then arrive in two reads, as they do on a busy volume.
    void endReadHere();
    // Drops every record below `usn`: the journal wrapped past it.
    void trimBefore(std::int64_t usn);
    // A new journal instance: another id, no records, USNs go on counting from where they were.
    void restamp(std::uint64_t newId);

    std::size_t readBufferBytes = 64 * 1024;
    std::uint32_t staleIdError = platform::kErrorInvalidParameter;

    // FSCTL_QUERY_USN_JOURNAL: USN_JOURNAL_DATA_V0 (56 bytes).
    std::uint32_t query(void* out, std::uint32_t outSize, std::uint32_t& returned) const;
    // FSCTL_READ_USN_JOURNAL with READ_USN_JOURNAL_DATA_V0 (40 bytes) or V1 (48 bytes).
    std::uint32_t read(const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
                       std::uint32_t& returned) const;

  private:
    struct Stored {
        std::int64_t usn;
        std::vector<std::uint8_t> bytes;
        bool endsRead;
    };
    std::uint64_t id_;
    std::int64_t next_;
    std::vector<Stored> records_;
};

} // namespace sim
