// The walk over one buffer that FSCTL_READ_USN_JOURNAL filled: an 8-byte header (the USN to read
// from next), then change-journal records back to back, each starting 8-byte aligned.
//
// Unlike the enumeration walk, which keeps what it can of a damaged buffer, this walk accepts a
// buffer whole or not at all: a record skipped here would be a change the index never sees, so a
// buffer it cannot read completely makes the journal unusable and the index is built anew.
//
// Accepted records: version 2 (64-bit ids) and version 3 (128-bit ids whose upper halves are 0,
// which is what NTFS gives); version 4 records (ranges of changed data, no name) are skipped. The
// name is found through FileNameOffset and FileNameLength, never through the structure's size, as
// a minor version may add fields before it.
#pragma once

#include "scan/journal_record.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scan {

inline constexpr std::size_t kJournalHeaderSize = 8;
inline constexpr std::size_t kUsnRecordV2FixedSize = 60;
inline constexpr std::size_t kUsnRecordV3FixedSize = 76;
// RecordLength and the two version numbers: what every version starts with.
inline constexpr std::size_t kUsnRecordCommonHeaderSize = 8;

enum class JournalBufferStatus {
    Ok,
    TooShort,        // fewer bytes than the 8-byte header
    Malformed,       // a record that does not fit, is not aligned, or whose name does not fit
    UnknownVersion,  // a major version other than 2, 3 or 4
    WideReference,   // a version 3 id that does not fit in 64 bits
};

struct JournalBufferWalk {
    JournalBufferStatus status = JournalBufferStatus::TooShort;
    std::int64_t nextUsn = 0;  // the header; 0 when the buffer is too short to hold it
    std::size_t records = 0;   // records appended (version 4 ones are not counted)
};

// Appends the records of the `count` bytes at `buffer` to `out`, in buffer order. Every byte read
// lies within the `count` bytes. When the status is not Ok, `out` is left as it was: a buffer is
// taken whole or not at all. A buffer of exactly its header holds no records and is Ok.
JournalBufferWalk WalkJournalBuffer(const std::uint8_t* buffer, std::size_t count,
                                    std::vector<JournalRecord>& out);

} // namespace scan
