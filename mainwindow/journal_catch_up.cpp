/*
 * Reading is kept apart from applying. ReadJournalNews leaves the state untouched, while
 * ApplyJournalNews changes the lists and then moves the stored USN, so news has to be applied to
 * the state it was read from before that position changes.
 */
#include "mainwindow/journal_catch_up.h"

#include "scan/usn_journal.h"
#include "search/index_changes.h"

#include <vector>

JournalNews ReadJournalNews(const SearchState& state) {
    JournalNews news;
    if (!state.HasIndex() || state.origin.build != IndexBuild::Scanned || state.origin.journalId == 0)
        return news;
    news.nextUsn = state.origin.journalUsn;
    const JournalRead read =
        ReadJournal(state.IndexedDrive, state.origin.journalId, state.origin.journalUsn, news.records, news.nextUsn);
    news.usable = read.outcome == JournalOutcome::Read;
    return news;
}

JournalCatchUp ApplyJournalNews(SearchState& state, const JournalNews& news, bool mayRepeat) {
    JournalCatchUp result;
    if (!news.usable) return result;
    result.records = news.records.size();
    if (!news.records.empty()) {
        JournalApplyOptions options;
        options.mayRepeat = mayRepeat;
        const JournalApplyResult applied = ApplyJournalRecords(news.records, state.FileList, state.DirList, options,
                                                                &state.splitRenames);
        // Leaves before the USN moves, with usable still false, although the count above already
        // covers the whole batch.
        if (applied.needsRebuild) return result;
        result.namesChanged = applied.namesChanged;
        if (applied.applied != 0) state.dirty = true;
    }
    // Moves for an empty batch too, so the next read starts where this one ended; that alone does
    // not set dirty.
    state.origin.journalUsn = news.nextUsn;
    result.usable = true;
    return result;
}

JournalCatchUp CatchUpFromJournal(SearchState& state, bool mayRepeat) {
    return ApplyJournalNews(state, ReadJournalNews(state), mayRepeat);
}
