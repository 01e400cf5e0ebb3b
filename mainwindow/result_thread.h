// Work done on a thread of its own that leaves one result for the window's thread: the shape of
// the background rebuild and of the saved index's read at start.
//
// The work fills a result of its own and hands it over whole; the window's thread takes it (at
// the message `finished` posts, or by waiting for it). A stop is asked through the flag the work
// is given; Stop waits for the thread and drops whatever the work left.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

template <typename Result>
class ResultThread {
  public:
    // Called on the work's thread once its result is stored, unless it was asked to stop.
    using Finished = std::function<void()>;

    explicit ResultThread(Finished finished) : finished_(std::move(finished)) {}
    ~ResultThread() { Stop(); }
    ResultThread(const ResultThread&) = delete;
    ResultThread& operator=(const ResultThread&) = delete;

    // Starts `work(stop)` (any callable, moved to the thread), which returns the result, or null
    // to leave none. Work started before is stopped first and its result dropped.
    template <typename Work>
    void Start(Work work) {
        Stop();
        stop_ = false;
        pending_ = true;
        thread_ = std::thread([this, work = std::move(work)]() mutable {
            std::unique_ptr<Result> result = work(stop_);
            if (!result) return;
            {
                std::lock_guard lock(mutex_);
                result_ = std::move(result);
            }
            if (!stop_) finished_();
        });
    }

    // True from Start until the result was taken or dropped.
    bool Pending() const { return pending_; }
    // True when the work has ended and left a result not yet taken.
    bool Ended() const {
        std::lock_guard lock(mutex_);
        return result_ != nullptr;
    }
    // The result once the work has ended; null while it runs, or when there is none.
    std::unique_ptr<Result> TakeIfEnded() {
        std::unique_ptr<Result> taken;
        {
            std::lock_guard lock(mutex_);
            if (!result_) return nullptr;
            taken = std::move(result_);
        }
        pending_ = false;
        Join(); // the thread has stored its result: it ends at once
        return taken;
    }
    // Waits for the work to end and takes its result; null when it left none.
    std::unique_ptr<Result> Take() {
        Join();
        pending_ = false;
        std::lock_guard lock(mutex_);
        return std::move(result_);
    }
    // Asks the work to stop, waits for its thread and drops its result. Returns at once when
    // nothing runs.
    void Stop() {
        stop_ = true;
        Join();
        pending_ = false;
        std::lock_guard lock(mutex_);
        result_.reset();
    }

  private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    Finished finished_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::unique_ptr<Result> result_; // set by the work's thread at its end
    bool pending_ = false;           // the window's thread's alone
};
