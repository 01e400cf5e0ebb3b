#include "mainwindow/index_preload.h"

#include <utility>

IndexLoad LoadSavedIndex(const std::u16string& folder, char16_t drive, Tfileinfos1& fileList,
                         Tfileinfos1& dirList, IndexOrigin& origin, const std::atomic<bool>& stop) {
    return LoadIndex(folder, drive, fileList, dirList, origin, &stop);
}

IndexPreload::IndexPreload(Finished finished, Loader loader)
    : loader_(std::move(loader)), thread_(std::move(finished)) {}

IndexPreload::~IndexPreload() {
    Stop();
}

void IndexPreload::Start(const std::u16string& folder, char16_t drive) {
    Stop();
    drive_ = drive;
    // Made here, so that the thread has nothing to allocate before its load, and no way to fail
    // unseen.
    auto made = std::make_unique<PreloadedIndex>();
    made->drive = drive;
    thread_.Start([this, folder, drive, made = std::move(made)](
                      const std::atomic<bool>& stop) mutable -> std::unique_ptr<PreloadedIndex> {
        std::unique_ptr<PreloadedIndex> out = std::move(made);
        try {
            out->load = loader_(folder, drive, out->FileList, out->DirList, out->origin, stop);
        } catch (const IndexLoadStopped&) {
            return nullptr; // what was read goes with `out`
        } catch (...) {
            // Kept to be raised where the search would have met it; a part read is no index.
            out->error = std::current_exception();
            out->FileList.clear();
            out->DirList.clear();
        }
        if (stop) return nullptr;
        return out;
    });
}

std::unique_ptr<PreloadedIndex> IndexPreload::Take() {
    drive_ = 0;
    return thread_.Take();
}

void IndexPreload::Stop() {
    thread_.Stop();
    drive_ = 0;
}
