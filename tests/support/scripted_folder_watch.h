// A folder watch that delivers a script of reads, as the system's call completes them, on a thread
// of its own and through the same code that reads the system's buffers: the watch's behaviour
// (8.3 names, a rename split over two reads, an overflow, a failure) without a system to make it.
#pragma once

#include "platform/folder_watch.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One completed read: notification records, a read that succeeded with no bytes, or an error.
struct ScriptedRead {
    std::vector<platform::FolderNotification> notifications;
    std::uint32_t error = 0; // 0: the read succeeded (with no bytes when `notifications` is empty)
};

// Installs a watch factory for its lifetime: each StartFolderWatch plays `reads` once, in order,
// then waits for Close. A failing read ends the watch, as the system's does.
class ScopedScriptedFolderWatch {
  public:
    explicit ScopedScriptedFolderWatch(std::vector<ScriptedRead> reads);
    ~ScopedScriptedFolderWatch();
    ScopedScriptedFolderWatch(const ScopedScriptedFolderWatch&) = delete;
    ScopedScriptedFolderWatch& operator=(const ScopedScriptedFolderWatch&) = delete;

  private:
    platform::FolderWatchFactory previous_;
};

// Gathers a watch's reports, for a test to wait on.
class WatchReports {
  public:
    platform::FolderWatchCallback Callback();
    // Waits (up to `seconds`) until `count` reports have come; returns them all.
    std::vector<platform::FolderWatchReport> WaitFor(std::size_t count, int seconds = 10);
    std::vector<platform::FolderWatchReport> Taken();

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<platform::FolderWatchReport> reports_;
};
