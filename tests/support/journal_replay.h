// The step of the journal table test that applies records to a scanned index: the index code's
// ApplyJournalRecords once it is part of this build.
#pragma once

#include "scan/journal_record.h"
#include "scan/tfileinfos1.h"

#include <string>
#include <vector>

struct ReplayResult {
    bool available = false; // false: this build has no code that applies records yet
    bool applied = false;   // the records were applied (false: the applier asked for a rebuild)
    std::string why;
};

// Applies `records` to the lists a scan gave, as the program brings a saved index up to date.
ReplayResult ReplayForTable(Tfileinfos1& files, Tfileinfos1& dirs,
                            const std::vector<JournalRecord>& records);
