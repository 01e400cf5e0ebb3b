// Reading a volume's change journal: where it stands (FSCTL_QUERY_USN_JOURNAL) and the records
// written since a saved position (FSCTL_READ_USN_JOURNAL, read to the end without waiting).
//
// Every answer is "usable" or "unusable, and why". Nothing here guesses: a journal with another id,
// a position the journal no longer holds, an error code the documentation does not name for these
// calls, a record version this code does not know, or a buffer that does not parse all mean the
// saved position cannot bring an index up to date, and the index is built anew.
#pragma once

#include "scan/journal_record.h"

#include <cstdint>
#include <vector>

enum class JournalProblem {
    None,
    VolumeNotOpened,   // "\\.\X:" could not be opened (no administrator rights, no such volume)
    NotSupported,      // the file system has no journal (ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED)
    AccessDenied,      // ERROR_ACCESS_DENIED from a journal call
    NotActive,         // ERROR_JOURNAL_NOT_ACTIVE: no journal on the volume
    DeleteInProgress,  // ERROR_JOURNAL_DELETE_IN_PROGRESS
    EntryDeleted,      // ERROR_JOURNAL_ENTRY_DELETED, or a position below the journal's first USN
    OtherJournal,      // the journal's id is not the saved one
    PositionAhead,     // the position lies past the journal's end: not a position of this journal
    UnknownRecordVersion,
    WideReference,     // a version 3 record whose ids do not fit in 64 bits
    MalformedBuffer,   // a reply that does not parse, or a read that does not move forward
    CallFailed,        // any other error code (kept in `error`)
};

// What FSCTL_QUERY_USN_JOURNAL says (the 56-byte USN_JOURNAL_DATA_V0).
struct JournalState {
    JournalProblem problem = JournalProblem::None;
    std::uint32_t error = 0; // the system's code when a call failed, else 0
    std::uint64_t journalId = 0;
    std::int64_t firstUsn = 0;
    std::int64_t nextUsn = 0;

    bool usable() const { return problem == JournalProblem::None; }
};

enum class JournalOutcome { Read, Unusable };

struct JournalRead {
    JournalOutcome outcome = JournalOutcome::Unusable;
    JournalProblem problem = JournalProblem::None; // None exactly when the outcome is Read
    std::uint32_t error = 0;                       // the system's code when a call failed
};

// The journal of the volume behind `driveLetter`, queried on a volume opened for it. Touches no
// journal: one that does not exist is NotActive here (the scan creates it, this never does).
JournalState QueryJournal(char16_t driveLetter);

// Reads every record from `fromUsn` to the journal's end, without waiting for new ones, and
// appends them to `out` in journal order. `fromUsn` is a USN this journal gave (a scan's start or
// a previous read's `nextUsn`); 0 is allowed only while the journal still starts at 0.
//
// Read: `out` holds the new records, `nextUsn` the position to read from next time (== `fromUsn`
// when nothing was written since). Unusable: `out` and `nextUsn` are left as they were, and the
// problem says why; records read before the failure are dropped, as applying part of a journal
// would leave the index neither old nor current.
JournalRead ReadJournal(char16_t driveLetter, std::uint64_t journalId, std::int64_t fromUsn,
                        std::vector<JournalRecord>& out, std::int64_t& nextUsn);

// The problem a failed journal call's error code means.
JournalProblem JournalProblemOfError(std::uint32_t error);
