#include "mainwindow/live_index.h"

#include "mainwindow/index_files.h"
#include "mainwindow/search_command.h"

#include <utility>

bool NeedsFreshBuild(const IndexOrigin& origin) {
    // Until the journal's position is read back with the index files and checked against the
    // volume's journal, no loaded index is known to be catchable from the journal.
    (void)origin;
    return true;
}

LiveIndex::LiveIndex(BackgroundRebuild::Finished finished, BackgroundRebuild::Builder builder)
    : rebuild_(std::move(finished), std::move(builder)) {}

void LiveIndex::AfterRun(SearchView& view, SearchState& state) {
    if (SearchRunning()) return; // a click refused inside a streaming scan: the run goes on
    if (rebuild_.Busy() && generation_ != state.indexGeneration) {
        // The index the build was for is gone (another drive, a new build): its result would be
        // dropped anyway.
        rebuild_.Stop();
        waiting_ = false;
    }
    if (state.last.loaded && state.HasIndex() && NeedsFreshBuild(state.origin)) {
        state.last.loaded = false; // one build per load
        generation_ = state.indexGeneration;
        startTick_ = view.TickCount();
        waiting_ = false;
        rebuild_.Start(state.IndexedDrive, generation_);
        std::u16string text = view.StatusText(1);
        view.SetStatusText(1, (text.empty() ? text : text + u",") + u"正在后台更新索引");
    }
    if (waiting_) BuildFinished(view, state);
}

Handover LiveIndex::BuildFinished(SearchView& view, SearchState& state) {
    if (SearchRunning()) {
        waiting_ = true;
        return Handover::Waiting;
    }
    waiting_ = false;
    std::unique_ptr<FreshIndex> fresh = rebuild_.TakeResult();
    if (!fresh) return Handover::Nothing;
    if (fresh->generation != state.indexGeneration || fresh->drive != state.IndexedDrive)
        return Handover::Dropped;
    if (!fresh->built) {
        view.SetStatusText(1, u"后台更新索引失败," + UnreadableText(fresh->drive, fresh->rootError) +
                                  u",仍使用保存的索引");
        return Handover::Failed;
    }
    RefreshResults(view, state, [&] {
        state.FileList = std::move(fresh->FileList);
        state.DirList = std::move(fresh->DirList);
        state.origin = fresh->origin;
        state.dirty = false;
    });
    view.SetStatusText(1, u"索引已在后台更新,耗时" +
                              SecondsText(startTick_, view.TickCount(), view.DecimalSeparator()) + u"秒");
    if (!view.DoNotSaveIndex()) savedt(state);
    return Handover::Swapped;
}

void LiveIndex::StopBackgroundWork() {
    rebuild_.Stop();
    waiting_ = false;
}

void LiveIndex::Close(SearchView& view, SearchState& state) {
    StopBackgroundWork();
    if (state.dirty && state.HasIndex() && !view.DoNotSaveIndex()) {
        savedt(state);
        state.dirty = false;
    }
}
