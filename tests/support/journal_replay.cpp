/*
 * Runs journal records through the applier, which changes both lists in place, and turns its
 * rebuild flag into a result with a reason.
 */
#include "support/journal_replay.h"

#include "search/index_changes.h"

ReplayResult ReplayForTable(Tfileinfos1& files, Tfileinfos1& dirs,
                            const std::vector<JournalRecord>& records, std::uint64_t root,
                            LinkExists linkExists) {
    JournalApplyOptions options;
    options.mayRepeat = true;
    options.rootReference = root;
    options.linkExists = std::move(linkExists);
    const JournalApplyResult result = ApplyJournalRecords(records, files, dirs, options);
    // Compaction comes before the rebuild check, so the lists are compacted even when the result
    // is not applied.
    CompactIndex(files, dirs);
    if (result.needsRebuild) return ReplayResult{false, "the applier asked for a rebuild"};
    return ReplayResult{true, {}};
}
