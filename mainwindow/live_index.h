// The live index on the window's thread: a loaded index that cannot be brought up to date from
// the change journal is searched at once and built anew in the background; the fresh build is
// swapped in when it arrives, saved, and the results follow it; at the window's end background
// work stops and changes applied since the last save are saved.
//
// Every member runs on the window's thread. The background build only calls `finished` (the
// window posts itself a message), and the window calls BuildFinished when that message arrives.
#pragma once

#include "mainwindow/background_rebuild.h"
#include "mainwindow/search_state.h"
#include "mainwindow/search_view.h"

#include "platform/folder_watch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class Handover {
    Nothing, // no build has finished
    Waiting, // a run is in progress: the build waits until it ends (AfterRun takes it then)
    Dropped, // the state no longer holds the index the build was made for
    Failed,  // the build failed: the index in memory stays, panel 1 says why
    Swapped, // the fresh index replaced the one in memory
};

class LiveIndex {
  public:
    explicit LiveIndex(BackgroundRebuild::Finished finished,
                       BackgroundRebuild::Builder builder = BuildFreshIndex);
    // The watch's thread is ended before anything it reaches goes.
    ~LiveIndex();
    LiveIndex(const LiveIndex&) = delete;
    LiveIndex& operator=(const LiveIndex&) = delete;

    // After each click of the search button (also a refused one). When the run searched an index
    // that may be behind the drive and cannot be caught up from the journal (state.last.stale), a
    // fresh build of the drive starts in the background and panel 1 says so after the run's own
    // text. A
    // build that finished during the run is taken now.
    void AfterRun(SearchView& view, SearchState& state);

    // The build's message. While a run is in progress the build waits. Otherwise the fresh index
    // replaces the one in memory when the state still holds the index it was built for; its
    // origin comes with it, it is saved (unless the user said not to), the last search runs again
    // over it, and panel 1 says that the index was brought up to date and how long it took.
    Handover BuildFinished(SearchView& view, SearchState& state);

    // The window is closing: background work stops (within the time the build takes to see its
    // stop flag) and nothing half-built is kept; an index changed since it was last saved is
    // saved, unless the user said not to.
    void Close(SearchView& view, SearchState& state);
    // Background work stops; nothing is saved (a close deferred until the running search ends).
    void StopBackgroundWork();

    // Following the index between searches. A scanned index is read up to date from its journal
    // (Poll, from the window's timer, about once a second); a walked one is watched through its
    // drive's tree (Follow starts and stops the watch to match the index in memory; the watch's
    // reports reach the window's thread through `watchNotify`, which posts a message, and
    // FoldersChanged takes them there: the folders named are listed again and reconciled with the
    // index). Whatever cannot be followed that way (the journal gone, the watch's queue
    // overflowing or failing, a change that does not fit) starts a fresh build in the background.
    // The results follow what is applied. Nothing happens while a run is in progress: the changes
    // wait for AfterRun.
    void SetWatchNotify(std::function<void()> watchNotify) { watchNotify_ = std::move(watchNotify); }
    void Poll(SearchView& view, SearchState& state);
    void Follow(SearchState& state);
    void FoldersChanged(SearchView& view, SearchState& state);
    // The drive whose tree is watched, 0 when none (the drive's removal closes the watch).
    char16_t WatchedDrive() const { return watchedDrive_; }
    // The handle the watch holds open on its drive, 0 when none (see platform::FolderWatch).
    std::uintptr_t WatchHandle() const { return watch_ ? watch_->DeviceHandle() : 0; }
    void CloseWatch();

    bool Rebuilding() const { return rebuild_.Busy(); }
    // A finished build waits for a run to end (a run that ended by an error included).
    bool HandoverWaiting() const { return waiting_; }

  private:
    // A fresh build of the state's index, unless one is running for it already.
    void StartRebuild(SearchView& view, SearchState& state);

    BackgroundRebuild rebuild_;
    std::function<void()> watchNotify_;
    std::unique_ptr<platform::FolderWatch> watch_;
    char16_t watchedDrive_ = 0;
    std::mutex pendingMutex_; // the watch's thread adds, the window's thread takes
    std::vector<std::u16string> pendingFolders_;
    bool pendingRebuild_ = false;
    bool waiting_ = false;          // a finished build waits for the running search to end
    std::uint32_t startTick_ = 0;   // when the running build started, as TickCount gives it
    std::uint64_t generation_ = 0;  // the index generation the running build is for
};
