// The step of the journal table test that applies records to a scanned index, as the program does
// when it brings a saved index up to date: ApplyJournalRecords with a catch-up's options.
#pragma once

#include "scan/journal_record.h"
#include "scan/tfileinfos1.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReplayResult {
    bool applied = false; // false: the applier asked for a rebuild
    std::string why;
};

// Tells whether a hard link exists now on the volume, as the program asks the file system.
using LinkExists = std::function<std::optional<bool>(std::uint64_t reference, std::uint64_t parent,
                                                     std::u16string_view name)>;

// Applies `records` to the lists a scan gave (the records may repeat what the scan saw), then
// takes removed elements out so that the lists can be compared element by element.
ReplayResult ReplayForTable(Tfileinfos1& files, Tfileinfos1& dirs,
                            const std::vector<JournalRecord>& records, std::uint64_t root,
                            LinkExists linkExists);
