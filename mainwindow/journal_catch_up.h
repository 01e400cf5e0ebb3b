// A scanned index kept current from the volume's change journal: the records written since the
// index's position are read and applied, and the position moves on.
#pragma once

#include "mainwindow/search_state.h"

#include "scan/journal_record.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct JournalCatchUp {
    bool usable = false;       // false: the index cannot be brought up to date this way (another
                               // journal, records gone, no rights any more, a record that does not
                               // fit): it has to be built anew
    std::size_t records = 0;   // journal records read and applied
    bool namesChanged = false; // what a search shows may differ now
};

// Reads the journal of the state's drive from its origin's USN to the end, without waiting, and
// applies what it read to the lists; the position moves to the journal's end and the index is
// marked changed when anything was applied. Only for an index with a journal position (origin
// Scanned with a journal id); any other is reported unusable. `mayRepeat`: the records may repeat
// changes the index already holds (a saved position is the one its scan began at), so an old name
// without an entry is not a fault.
//
// When the journal cannot be read, nothing changes. When a record does not fit the index, the
// lists may hold the changes before it: the caller builds the index anew and trusts nothing of it.
JournalCatchUp CatchUpFromJournal(SearchState& state, bool mayRepeat);

// The two halves of a catch-up, for a caller that changes nothing when nothing was written (the
// results are searched again only when records came).
struct JournalNews {
    bool usable = false;
    std::vector<JournalRecord> records;
    std::int64_t nextUsn = 0;
};
JournalNews ReadJournalNews(const SearchState& state);
JournalCatchUp ApplyJournalNews(SearchState& state, const JournalNews& news, bool mayRepeat);
