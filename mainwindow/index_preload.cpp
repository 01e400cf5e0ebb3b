#include "mainwindow/index_preload.h"

#include <utility>

IndexLoad LoadSavedIndex(const std::u16string& folder, char16_t drive, Tfileinfos1& fileList,
                         Tfileinfos1& dirList, IndexOrigin& origin, const std::atomic<bool>& stop) {
    return LoadIndex(folder, drive, fileList, dirList, origin, &stop);
}

IndexPreload::IndexPreload(Finished finished, Loader loader)
    : finished_(std::move(finished)), loader_(std::move(loader)) {}

IndexPreload::~IndexPreload() {
    Stop();
}

void IndexPreload::Start(const std::u16string& folder, char16_t drive) {
    Stop();
    stop_ = false;
    drive_ = drive;
    // Made here, so that the thread has nothing to allocate before its load, and no way to fail
    // unseen.
    auto out = std::make_unique<PreloadedIndex>();
    out->drive = drive;
    thread_ = std::thread([this, folder, drive, out = std::move(out)]() mutable {
        try {
            out->load = loader_(folder, drive, out->FileList, out->DirList, out->origin, stop_);
        } catch (const IndexLoadStopped&) {
            return; // what was read goes with `out`
        } catch (...) {
            // Kept to be raised where the search would have met it; a part read is no index.
            out->error = std::current_exception();
            out->FileList.clear();
            out->DirList.clear();
        }
        if (stop_) return;
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(out);
        }
        finished_();
    });
}

bool IndexPreload::Ended() const {
    std::lock_guard lock(mutex_);
    return result_ != nullptr;
}

void IndexPreload::Join() {
    if (thread_.joinable()) thread_.join();
}

std::unique_ptr<PreloadedIndex> IndexPreload::Take() {
    Join();
    drive_ = 0;
    std::lock_guard lock(mutex_);
    return std::move(result_);
}

void IndexPreload::Stop() {
    stop_ = true;
    Join();
    drive_ = 0;
    std::lock_guard lock(mutex_);
    result_.reset();
}
