#include "scan/folder_reads_ahead.h"

#include "platform/thread_priority.h"
#include "scan/folder_entry_kind.h"

#include <exception>
#include <utility>

struct FolderReadsAhead::Job {
    enum class State { Waiting, Reading, Read, Taken };

    std::u16string path;
    std::uint64_t expectedId = 0;
    platform::FolderVolume volume = platform::FolderVolume::Read;
    State state = State::Waiting;
    bool dropped = false; // while it was being read
    std::uint32_t error = 0;
    platform::FolderContents contents;
    std::vector<JobPtr> folders;
    std::exception_ptr failure;
};

FolderReadsAhead::FolderReadsAhead(unsigned threads, std::size_t maxReadAhead)
    : threads_(threads), maxReadAhead_(maxReadAhead) {}

FolderReadsAhead::~FolderReadsAhead() { Stop(); }

void FolderReadsAhead::Start() {
    const bool background = platform::InBackgroundWork();
    readers_.reserve(threads_);
    try {
        for (unsigned i = 0; i < threads_; ++i) {
            std::shared_ptr<platform::FolderLister> lister = platform::MakeFolderLister();
            readers_.emplace_back([this, lister, background] {
                if (background) platform::BeginBackgroundWork();
                Read(*lister);
            });
        }
    } catch (...) {
        Stop(); // the readers started are stopped before the error goes on
        throw;
    }
}

void FolderReadsAhead::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_all();
    for (std::thread& reader : readers_)
        if (reader.joinable()) reader.join();
}

FolderReadsAhead::JobPtr FolderReadsAhead::Ask(const std::u16string& path,
                                               std::uint64_t expectedId,
                                               platform::FolderVolume volume) {
    if (readers_.empty()) Start();
    auto job = std::make_shared<Job>();
    job->path = path;
    job->expectedId = expectedId;
    job->volume = volume;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(job);
    }
    asked_.notify_one();
    return job;
}

std::vector<FolderReadsAhead::JobPtr>
FolderReadsAhead::FoldersOf(const Job& job, const platform::FolderContents& contents) {
    std::vector<JobPtr> folders;
    for (const platform::ListedEntry& e : contents.entries) {
        if (KindOf(e, job.path.size()) != EntryKind::Folder) continue;
        auto child = std::make_shared<Job>();
        const std::u16string_view name = contents.name(e);
        child->path.reserve(job.path.size() + name.size() + 1);
        child->path.append(job.path).append(name).push_back(u'\\');
        child->expectedId = e.id;
        child->volume = VolumeOf(e);
        folders.push_back(std::move(child));
    }
    return folders;
}

void FolderReadsAhead::QueueLocked(const std::vector<JobPtr>& folders) {
    // The first folder listed is entered first, so it is read first.
    waiting_.insert(waiting_.end(), folders.rbegin(), folders.rend());
}

FolderReadsAhead::Listing FolderReadsAhead::Take(Job& job, platform::FolderLister& own,
                                                 platform::FolderContents& out) {
    std::unique_lock lock(mutex_);
    Listing listing;
    if (job.state == Job::State::Waiting) {
        // No reader has begun it: reading it here is sooner than waiting for one. Its entry in
        // the waiting list is passed over by the readers.
        job.state = Job::State::Taken;
        lock.unlock();
        listing.error = own.List(job.path, job.expectedId, out, job.volume);
        listing.folders = FoldersOf(job, out);
        lock.lock();
        QueueLocked(listing.folders);
        lock.unlock();
        asked_.notify_all();
        return listing;
    }
    read_.wait(lock, [&] { return job.state == Job::State::Read; });
    job.state = Job::State::Taken;
    --readNotTaken_;
    lock.unlock();
    asked_.notify_one(); // a reader held back by the limit may go on
    if (job.failure) std::rethrow_exception(job.failure);
    out = std::move(job.contents);
    listing.error = job.error;
    listing.folders = std::move(job.folders);
    return listing;
}

void FolderReadsAhead::Drop(std::vector<JobPtr>& jobs) {
    {
        std::lock_guard lock(mutex_);
        for (JobPtr& job : jobs) DropLocked(*job);
    }
    jobs.clear();
    asked_.notify_all();
}

void FolderReadsAhead::DropLocked(Job& job) {
    switch (job.state) {
    case Job::State::Waiting:
        job.state = Job::State::Taken;
        break;
    case Job::State::Reading:
        job.dropped = true; // its reader drops it when done
        break;
    case Job::State::Read:
        job.state = Job::State::Taken;
        --readNotTaken_;
        job.contents = {};
        for (JobPtr& folder : job.folders) DropLocked(*folder);
        job.folders.clear();
        break;
    case Job::State::Taken:
        break;
    }
}

void FolderReadsAhead::Read(platform::FolderLister& lister) {
    std::unique_lock lock(mutex_);
    for (;;) {
        asked_.wait(lock, [&] {
            return stopping_ || (!waiting_.empty() && readNotTaken_ < maxReadAhead_);
        });
        if (stopping_) return;
        JobPtr job = std::move(waiting_.back());
        waiting_.pop_back();
        if (job->state != Job::State::Waiting) continue;
        job->state = Job::State::Reading;
        lock.unlock();
        try {
            job->error = lister.List(job->path, job->expectedId, job->contents, job->volume);
            job->folders = FoldersOf(*job, job->contents);
        } catch (...) {
            job->failure = std::current_exception();
            job->folders.clear();
        }
        lock.lock();
        QueueLocked(job->folders);
        job->state = Job::State::Read;
        ++readNotTaken_;
        if (job->dropped) DropLocked(*job);
        read_.notify_all();
        if (!job->folders.empty()) asked_.notify_all();
    }
}
