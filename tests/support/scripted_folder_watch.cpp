/*
 * Plays scripted folder reads on a worker thread and gathers the resulting reports for a test. The
 * installed factory gives each new watch its own copy of the script; the watch turns each read
 * into a report and hands it to its callback. A collector's callback stores reports under a mutex
 * and wakes the waiting test thread.
 */
#include "support/scripted_folder_watch.h"

#include <chrono>
#include <thread>

namespace {

class ScriptedFolderWatch final : public platform::FolderWatch {
  public:
    ScriptedFolderWatch(std::u16string root, platform::FolderWatchCallback callback, std::vector<ScriptedRead> reads)
        : thread_([this, root = std::move(root), callback = std::move(callback), reads = std::move(reads)] {
              Play(root, callback, reads);
          }) {}
    ~ScriptedFolderWatch() override { Close(); }

    // Waits for a callback in progress to finish, so it must not be called from the callback,
    // which runs on the thread being joined. A later call finds nothing to join.
    void Close() override {
        {
            // Set under the mutex so that Play cannot miss the wake-up between testing `stop_` and
            // going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void Play(const std::u16string& root, const platform::FolderWatchCallback& callback,
              const std::vector<ScriptedRead>& reads) {
        for (const ScriptedRead& read : reads) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The lock is released before the callback runs, so Close can set the flag
                // meanwhile; the remaining reads are then dropped.
                if (stop_) return;
            }
            platform::FolderWatchReport report;
            // An overflow is reported and the script goes on; another error is reported and ends
            // it.
            if (read.error == platform::kErrorNotifyEnumDir) {
                report.kind = platform::FolderWatchReport::Kind::Overflow;
                report.error = read.error;
            } else if (read.error != 0) {
                report.kind = platform::FolderWatchReport::Kind::Failed;
                report.error = read.error;
                callback(std::move(report));
                return;
            } else {
                const std::vector<std::uint8_t> bytes = platform::FolderNotificationBuffer(read.notifications);
                report = platform::ReportOfRead(root, bytes.data(), bytes.size());
            }
            callback(std::move(report));
        }
        std::unique_lock<std::mutex> lock(mutex_);
        stopped_.wait(lock, [this] { return stop_; });
    }

    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_; // last: started once the rest is ready
};

} // namespace

ScopedScriptedFolderWatch::ScopedScriptedFolderWatch(std::vector<ScriptedRead> reads)
    : previous_(platform::SetFolderWatchForTests(
          [reads](const std::u16string& root, platform::FolderWatchCallback callback, std::uint32_t& error) {
              error = 0;
              return std::make_unique<ScriptedFolderWatch>(root, std::move(callback), reads);
          })) {}

// Watches already started keep playing, since they hold their own copy of the reads.
ScopedScriptedFolderWatch::~ScopedScriptedFolderWatch() {
    platform::SetFolderWatchForTests(std::move(previous_));
}

// The callback keeps a bare pointer to this object, which must outlive the watch that uses it.
platform::FolderWatchCallback WatchReports::Callback() {
    return [this](platform::FolderWatchReport report) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back(std::move(report));
        }
        arrived_.notify_all();
    };
}

// Returns a copy and keeps the reports. After a timeout it holds fewer than `count`, so the caller
// must check the size.
std::vector<platform::FolderWatchReport> WatchReports::WaitFor(std::size_t count, int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(seconds), [&] { return reports_.size() >= count; });
    return reports_;
}

// Empties the store, so a later WaitFor(1) waits for a new report.
std::vector<platform::FolderWatchReport> WatchReports::Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<platform::FolderWatchReport> out;
    out.swap(reports_);
    return out;
}
