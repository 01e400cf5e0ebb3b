// A fresh build of a drive's index on a thread of its own, while the window goes on searching the
// index it has.
//
// The build fills lists of its own, never the search state's: the lists in memory are read and
// written on the window's thread only. When the build ends (built, failed or stopped) the thread
// calls `finished`, which the window makes a posted message; on the window's thread the result is
// then taken with TakeResult and swapped in (see live_index.h).
#pragma once

#include "mainwindow/result_thread.h"
#include "scan/index_origin.h"
#include "scan/tfileinfos1.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// What a fresh build gives.
struct FreshIndex {
    char16_t drive = u'A';
    std::uint64_t generation = 0; // the search state's index generation when the build began
    bool built = false;           // false: the drive could be read neither way (rootError says why)
    bool stopped = false;         // the build was stopped before its end; its lists are partial
    std::uint32_t rootError = 0;
    Tfileinfos1 FileList;
    Tfileinfos1 DirList;
    IndexOrigin origin;
};

// Builds the index of `letter` into `out` as the search command does (the change-journal scan,
// else the folder walk), checking `stop` at every entry delivered. A stop leaves the build at once
// with out.stopped set and out.built false.
void BuildFreshIndex(char16_t letter, const std::atomic<bool>& stop, FreshIndex& out);

class BackgroundRebuild {
  public:
    using Finished = std::function<void()>; // called on the build's thread, once per build
    // How a build is run; BuildFreshIndex unless a test says otherwise.
    using Builder = std::function<void(char16_t letter, const std::atomic<bool>& stop, FreshIndex& out)>;

    explicit BackgroundRebuild(Finished finished, Builder builder = BuildFreshIndex);
    ~BackgroundRebuild(); // Stop()
    BackgroundRebuild(const BackgroundRebuild&) = delete;
    BackgroundRebuild& operator=(const BackgroundRebuild&) = delete;

    // Starts a build of `letter` for the index of generation `generation`. A build still running
    // is stopped first and its result dropped.
    void Start(char16_t letter, std::uint64_t generation);
    // True from Start until the result was taken or dropped.
    bool Busy() const { return thread_.Pending(); }
    // Stops the running build, if any, waits for its thread and drops its result. Returns at once
    // when nothing runs; otherwise as soon as the build sees its stop flag (at its next entry).
    void Stop();
    // The finished build's result, once; null while the build runs or when there is none.
    std::unique_ptr<FreshIndex> TakeResult() { return thread_.TakeIfEnded(); }

  private:
    Builder builder_;
    ResultThread<FreshIndex> thread_;
};
