#include "mainwindow/live_index.h"

#include "mainwindow/index_files.h"
#include "mainwindow/journal_catch_up.h"
#include "mainwindow/search_command.h"
#include "scan/folder_reconcile.h"
#include "search/folder_changes_apply.h"

#include <utility>

LiveIndex::LiveIndex(BackgroundRebuild::Finished finished, BackgroundRebuild::Builder builder)
    : rebuild_(std::move(finished), std::move(builder)) {}

LiveIndex::~LiveIndex() {
    CloseWatch();
    rebuild_.Stop();
}

void LiveIndex::AfterRun(SearchView& view, SearchState& state) {
    if (SearchRunning()) return; // a click refused inside a streaming scan: the run goes on
    if (rebuild_.Busy() && generation_ != state.indexGeneration) {
        // The index the build was for is gone (another drive, a new build): its result would be
        // dropped anyway.
        rebuild_.Stop();
        waiting_ = false;
    }
    if (state.last.stale && state.HasIndex()) {
        state.last.stale = false; // one build per stale index
        StartRebuild(view, state);
    }
    if (waiting_) BuildFinished(view, state);
    Follow(state);
    FoldersChanged(view, state);
}

void LiveIndex::StartRebuild(SearchView& view, SearchState& state) {
    if (rebuild_.Busy() && generation_ == state.indexGeneration) return;
    generation_ = state.indexGeneration;
    startTick_ = view.TickCount();
    waiting_ = false;
    rebuild_.Start(state.IndexedDrive, generation_);
    std::u16string text = view.StatusText(1);
    view.SetStatusText(1, (text.empty() ? text : text + u",") + u"正在后台更新索引");
}

void LiveIndex::Poll(SearchView& view, SearchState& state) {
    if (SearchRunning() || rebuild_.Busy() || !state.HasIndex() || state.origin.build != IndexBuild::Scanned)
        return;
    const JournalNews news = ReadJournalNews(state);
    if (!news.usable) {
        StartRebuild(view, state);
        return;
    }
    if (news.records.empty()) return; // nothing was written: the rows stay as they are
    // The selection is noted before the records change the lists: they are applied inside the
    // refresh.
    bool usable = true;
    RefreshResults(view, state, [&] { usable = ApplyJournalNews(state, news, false).usable; });
    if (!usable) StartRebuild(view, state);
}

void LiveIndex::Follow(SearchState& state) {
    const bool wanted = watchNotify_ && state.HasIndex() && state.origin.build == IndexBuild::Walked;
    if (wanted && watch_ && watchedDrive_ == state.IndexedDrive) return;
    CloseWatch();
    if (!wanted) return;
    const char16_t letter = state.IndexedDrive;
    std::uint32_t error = 0;
    watch_ = platform::StartFolderWatch(
        std::u16string{letter, u':', u'\\'},
        [this](platform::FolderWatchReport report) {
            {
                std::lock_guard<std::mutex> lock(pendingMutex_);
                if (report.kind == platform::FolderWatchReport::Kind::Changed)
                    pendingFolders_.insert(pendingFolders_.end(), report.folders.begin(), report.folders.end());
                else
                    pendingRebuild_ = true; // changes were lost, or no more will come
            }
            watchNotify_();
        },
        error);
    // A drive that cannot be watched is followed no further; its index is what the last build gave.
    if (watch_) watchedDrive_ = letter;
}

void LiveIndex::CloseWatch() {
    if (watch_) watch_->Close();
    watch_.reset();
    watchedDrive_ = 0;
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingFolders_.clear();
    pendingRebuild_ = false;
}

void LiveIndex::FoldersChanged(SearchView& view, SearchState& state) {
    if (SearchRunning()) return; // the changes wait for the run to end
    std::vector<std::u16string> folders;
    bool rebuild = false;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        folders.swap(pendingFolders_);
        rebuild = pendingRebuild_;
        pendingRebuild_ = false;
    }
    if (watchedDrive_ == 0 || watchedDrive_ != state.IndexedDrive || state.origin.build != IndexBuild::Walked)
        return;
    if (rebuild) {
        // Changes were lost or no more will come: the fresh build reads the tree after this, and
        // a watch starts again once it is swapped in.
        CloseWatch();
        StartRebuild(view, state);
        return;
    }
    if (folders.empty() || rebuild_.Busy()) return; // a fresh build will hold these changes
    const std::u16string root{state.IndexedDrive, u':', u'\\'};
    std::uint64_t rootNumber = 0;
    if (!IndexRootNumber(root, state.FileList, state.DirList, rootNumber)) {
        StartRebuild(view, state);
        return;
    }
    const FolderReconcileResult found = ReconcileFolders(root, rootNumber, folders, state.FileList, state.DirList);
    if (found.needsRebuild) {
        StartRebuild(view, state);
        return;
    }
    if (found.changes.empty()) return;
    RefreshResults(view, state, [&] {
        if (ApplyFolderChanges(found.changes, state.FileList, state.DirList).applied != 0) state.dirty = true;
    });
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
        state.splitRenames = {};
        state.dirty = false;
    });
    view.SetStatusText(1, u"索引已在后台更新,耗时" +
                              SecondsText(startTick_, view.TickCount(), view.DecimalSeparator()) + u"秒");
    if (!view.DoNotSaveIndex()) savedt(state);
    Follow(state);
    return Handover::Swapped;
}

void LiveIndex::StopBackgroundWork() {
    CloseWatch();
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
