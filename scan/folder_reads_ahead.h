// Folders read ahead of the walk, several at once, each reader on a thread of its own with a lister
// of its own. Whoever reads a folder (a reader, or the walk itself when no reader has begun it)
// asks for the folders in it that the walk will enter, so the readers go down the tree ahead of
// the walk, the folder found last read first. The walk takes each listing when it comes to that
// folder: entries are still delivered on the walk's thread, in the walk's order, and every
// decision (numbers, folders entered before, a cut walk) is still the walk's alone. Only the time
// at which a folder is read moves earlier.
#pragma once

#include "platform/folder_listing.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FolderReadsAhead {
  public:
    struct Job;
    using JobPtr = std::shared_ptr<Job>;

    // What a folder's reading gives the walk: the listing, as FolderLister::List gives it, and one
    // job for each folder in it that the walk enters (KindOf is Folder), in listing order.
    struct Listing {
        std::uint32_t error = 0;
        std::vector<JobPtr> folders;
    };

    // `threads` readers, started by the first Ask, their listers made on the asking thread by
    // platform::MakeFolderLister. They work at background priority when the asking thread does.
    // At most `maxReadAhead` listings wait to be taken: past that the readers wait for the walk.
    explicit FolderReadsAhead(unsigned threads, std::size_t maxReadAhead = 1024);
    // Lets each reader finish the folder it is reading; the folders asked for and not begun are
    // never read.
    ~FolderReadsAhead();
    FolderReadsAhead(const FolderReadsAhead&) = delete;
    FolderReadsAhead& operator=(const FolderReadsAhead&) = delete;

    // Asks for the folder at `path` (exact form, final "\") to be read, as FolderLister::List
    // reads it with `expectedId` and `volume`. The folders it asks for itself are read with the
    // volume VolumeOf their entry calls for.
    JobPtr Ask(const std::u16string& path, std::uint64_t expectedId,
               platform::FolderVolume volume);

    // The listing asked for by `job`: waits for the reader that has begun it, or reads it here
    // with `own` when none has. An exception a reader met (out of memory) is thrown here. Each
    // job is taken or dropped once.
    Listing Take(Job& job, platform::FolderLister& own, platform::FolderContents& out);

    // The walk will not take these (their folder was entered before): they and what they asked
    // for are read no further.
    void Drop(std::vector<JobPtr>& jobs);

  private:
    void Start();
    void Stop();
    void Read(platform::FolderLister& lister);
    // The jobs for the folders of a listing, made without the lock; queued with it.
    static std::vector<JobPtr> FoldersOf(const Job& job, const platform::FolderContents& contents);
    void QueueLocked(const std::vector<JobPtr>& folders);
    void DropLocked(Job& job);

    std::mutex mutex_;
    std::condition_variable asked_; // a job was asked for, one was taken, or the readers must stop
    std::condition_variable read_;  // a job was read
    std::vector<JobPtr> waiting_;   // the last one is read first
    std::size_t readNotTaken_ = 0;
    bool stopping_ = false;
    unsigned threads_;
    std::size_t maxReadAhead_;
    std::vector<std::thread> readers_;
};
