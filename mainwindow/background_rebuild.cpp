#include "mainwindow/background_rebuild.h"

#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/thread_priority.h"
#include "scan/folder_walk.h"
#include "scan/uMFTSearchFile.h"

#include <utility>

namespace {

// Thrown from the scan's callback to leave a stopped build: the scan and the walk let a
// callback's exception through with their handles closed.
struct BuildStopped {};

// The build this thread is running; the scan's callback carries no context of its own.
struct Build {
    const std::atomic<bool>* stop;
    FreshIndex* out;
};
thread_local Build* t_build = nullptr;

void TakeEntry(const TFileInfo& e) {
    Build* b = t_build;
    if (b->stop->load(std::memory_order_relaxed)) throw BuildStopped{};
    Tfileinfos1& list = e.bDirectory ? b->out->DirList : b->out->FileList;
    list.append(e.strFileName, e.FileReferenceNumber, e.ParentFileReferenceNumber);
}

} // namespace

void BuildFreshIndex(char16_t letter, const std::atomic<bool>& stop, FreshIndex& out) {
    Build build{&stop, &out};
    t_build = &build;
    out.drive = letter;
    out.built = false;
    out.stopped = false;
    try {
        out.FileList.clear();
        out.DirList.clear();
        // The volume is read before the entries: the rows of the fresh index are checked against
        // it, as those of an index built by a search are.
        IndexOrigin volume;
        platform::FileIdentity root;
        volume.volumeSerialKnown = platform::FileIdentityOf(std::u16string{letter, u':', u'\\'}, root) == 0;
        volume.volumeSerial = volume.volumeSerialKnown ? root.volumeSerial : 0;
        ScanJournalPosition position;
        if (MFTEnumFilesCallback(letter, TakeEntry, &position)) {
            out.built = true;
            out.origin.build = IndexBuild::Scanned;
            if (position.known) {
                out.origin.journalId = position.journalId;
                out.origin.journalUsn = position.startUsn;
            }
        } else {
            // A scan cut short may have delivered part of the volume: the walk starts afresh.
            out.FileList.clear();
            out.DirList.clear();
            const std::uint64_t start = platform::CurrentFileTime();
            FolderWalkReport report;
            out.built = FolderWalkFilesCallback(letter, TakeEntry, &report);
            // A walk cut off midway is no index either: the saved one stays.
            out.rootError = report.cutOffError != 0 ? report.cutOffError : report.rootError;
            if (out.built) {
                out.origin.build = IndexBuild::Walked;
                out.origin.walkStartTime = start;
            }
        }
        if (out.built) {
            out.origin.volumeSerialKnown = volume.volumeSerialKnown;
            out.origin.volumeSerial = volume.volumeSerial;
        }
    } catch (const BuildStopped&) {
        out.stopped = true;
        out.built = false;
    } catch (...) {
        t_build = nullptr;
        throw;
    }
    t_build = nullptr;
}

BackgroundRebuild::BackgroundRebuild(Finished finished, Builder builder)
    : builder_(std::move(builder)), thread_(std::move(finished)) {}

BackgroundRebuild::~BackgroundRebuild() {
    Stop();
}

void BackgroundRebuild::Start(char16_t letter, std::uint64_t generation) {
    thread_.Start([this, letter, generation](const std::atomic<bool>& stop) {
        platform::BeginBackgroundWork();
        auto fresh = std::make_unique<FreshIndex>();
        fresh->generation = generation;
        try {
            builder_(letter, stop, *fresh);
        } catch (...) {
            // Out of memory, or a fault of the system's calls: the build failed, the index in
            // memory stays.
            fresh->FileList.clear();
            fresh->DirList.clear();
            fresh->built = false;
        }
        fresh->drive = letter;
        platform::EndBackgroundWork();
        return fresh;
    });
}

void BackgroundRebuild::Stop() {
    thread_.Stop();
}
