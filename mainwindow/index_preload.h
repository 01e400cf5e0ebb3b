// The saved index of a drive read on a thread of its own as soon as the window is up, so that the
// first search finds it read already, or waits only for what is left of the read.
//
// The load fills lists of its own, never the search state's: the lists in memory are read and
// written on the window's thread only, and the load's lists are handed over whole (Take). When the
// load ends (read, found missing or incomplete, or failed) the thread calls `finished`, which the
// window makes a posted message; a stopped load calls nothing and leaves nothing.
#pragma once

#include "mainwindow/index_files.h"
#include "mainwindow/result_thread.h"
#include "scan/index_origin.h"
#include "scan/tfileinfos1.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// What a load of saved index files gave, as LoadIndex leaves it.
struct PreloadedIndex {
    char16_t drive = 0;
    IndexLoad load = IndexLoad::Missing;
    Tfileinfos1 FileList; // empty unless load is Loaded
    Tfileinfos1 DirList;
    IndexOrigin origin;
    // What the load raised (an EInOutError of the files, say); then the lists are empty and
    // `load` means nothing.
    std::exception_ptr error;
};

// LoadIndex of `drive` from `folder`, stopping when `stop` is set.
IndexLoad LoadSavedIndex(const std::u16string& folder, char16_t drive, Tfileinfos1& fileList,
                         Tfileinfos1& dirList, IndexOrigin& origin, const std::atomic<bool>& stop);

class IndexPreload {
  public:
    using Finished = std::function<void()>; // called on the load's thread, once per load
    // How a load is run; LoadSavedIndex unless a test says otherwise. A loader that sees `stop`
    // raises IndexLoadStopped.
    using Loader = std::function<IndexLoad(const std::u16string& folder, char16_t drive,
                                           Tfileinfos1& fileList, Tfileinfos1& dirList,
                                           IndexOrigin& origin, const std::atomic<bool>& stop)>;

    explicit IndexPreload(Finished finished, Loader loader = LoadSavedIndex);
    ~IndexPreload(); // Stop()
    IndexPreload(const IndexPreload&) = delete;
    IndexPreload& operator=(const IndexPreload&) = delete;

    // Starts loading the saved index of `drive` from `folder` (ending in "\"). A load started
    // before is stopped first and its result dropped.
    void Start(const std::u16string& folder, char16_t drive);
    // The drive of the load running, or ended and not yet taken or dropped; 0 when none.
    char16_t Drive() const { return drive_; }
    // True when a load has ended and its result waits to be taken.
    bool Ended() const { return thread_.Ended(); }
    // Waits for the load to end, if it still runs, and hands its result over, once; null when
    // there is none (nothing started, or taken or dropped already).
    std::unique_ptr<PreloadedIndex> Take();
    // Stops the load, waits for its thread and drops whatever it read. Returns at once when
    // nothing runs; otherwise as soon as the loader sees its stop flag (at its next block of
    // records).
    void Stop();

  private:
    Loader loader_;
    ResultThread<PreloadedIndex> thread_;
    char16_t drive_ = 0; // the window's thread's alone
};
