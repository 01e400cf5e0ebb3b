#include "scan/folder_walk.h"

#include "platform/folder_listing.h"
#include "scan/assigned_reference.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// The longest path the system opens (32,767 units with the long-path prefix), less room for it.
constexpr std::size_t kMaxFolderPath = 32760;

// Hands out the numbers entries are delivered with.
class Numbering {
  public:
    explicit Numbering(FolderWalkReport& report) : report_(report) {}

    std::uint64_t Folder(std::uint64_t id) {
        if (id == 0 || IsAssignedReference(id) || !folders_.insert(id).second) return Assign();
        return id;
    }
    // Paths rebuild through folder numbers alone, so a file's repeated id harms nothing, and
    // keeping it lets every name of a linked file be checked against the file it names.
    std::uint64_t File(std::uint64_t id) {
        if (id == 0 || IsAssignedReference(id)) return Assign();
        return id;
    }

  private:
    std::uint64_t Assign() {
        ++report_.assignedNumbers;
        return kAssignedReferenceTag | ++count_;
    }

    FolderWalkReport& report_;
    std::unordered_set<std::uint64_t> folders_;
    std::uint64_t count_ = 0;
};

struct PendingFolder {
    std::u16string path; // with a final "\"
    std::uint64_t number;
};

// Walks the tree under `root`, handing each entry to
// deliver(std::u16string_view name, bool directory, std::uint64_t number, std::uint64_t parent).
template <typename Deliver>
bool Walk(const std::u16string& root, FolderWalkReport& report, Deliver&& deliver) {
    report = FolderWalkReport{};
    std::unique_ptr<platform::FolderLister> lister = platform::MakeFolderLister();
    Numbering numbering(report);

    std::uint64_t rootId = 0;
    if (std::uint32_t error = lister->FolderId(root, rootId)) {
        report.rootError = error;
        return false;
    }
    platform::FolderContents contents;
    std::vector<PendingFolder> pending;
    pending.push_back({root, numbering.Folder(rootId)});
    report.assignedNumbers = 0; // counts delivered entries; the root is not one
    bool atRoot = true;

    while (!pending.empty()) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        const std::uint32_t error = lister->List(folder.path, contents);
        if (error != 0 && atRoot && contents.entries.empty()) {
            report.rootError = error;
            return false;
        }
        atRoot = false;
        ++report.foldersRead;
        if (error != 0) ++report.foldersSkipped;

        const std::size_t firstChild = pending.size();
        for (const platform::ListedEntry& e : contents.entries) {
            const std::u16string_view name = contents.name(e);
            const bool directory = (e.attributes & platform::kFileAttributeDirectory) != 0;
            const std::uint64_t number = directory ? numbering.Folder(e.id) : numbering.File(e.id);
            ++report.entries;
            deliver(name, directory, number, folder.number);
            if (!directory) continue;
            if (e.attributes & platform::kFileAttributeReparsePoint) {
                ++report.linksNotEntered;
                continue;
            }
            if (folder.path.size() + name.size() + 1 > kMaxFolderPath) {
                ++report.foldersSkipped;
                continue;
            }
            std::u16string path;
            path.reserve(folder.path.size() + name.size() + 1);
            path.append(folder.path).append(name).push_back(u'\\');
            pending.push_back({std::move(path), number});
        }
        // Entered in the order they were listed.
        std::reverse(pending.begin() + std::ptrdiff_t(firstChild), pending.end());
    }
    return true;
}

std::u16string DriveRoot(char16_t driveLetter) {
    return std::u16string(1, driveLetter) + u":\\";
}

} // namespace

bool FolderWalkTree(const std::u16string& root, Tfileinfos1& files, Tfileinfos1& dirs,
                    FolderWalkReport* report) {
    files.clear();
    dirs.clear();
    FolderWalkReport local;
    return Walk(root, report ? *report : local,
                [&](std::u16string_view name, bool directory, std::uint64_t number,
                    std::uint64_t parent) { (directory ? dirs : files).append(name, number, parent); });
}

bool FolderWalkTreeCallback(const std::u16string& root, TFileInfoCallback callback,
                            FolderWalkReport* report) {
    TFileInfo working; // the one record every callback is shown
    FolderWalkReport local;
    return Walk(root, report ? *report : local,
                [&](std::u16string_view name, bool directory, std::uint64_t number,
                    std::uint64_t parent) {
                    if (!callback) return;
                    working.strFileName.assign(name);
                    working.bDirectory = directory;
                    working.FileReferenceNumber = number;
                    working.ParentFileReferenceNumber = parent;
                    callback(working);
                });
}

bool FolderWalkFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs,
                     FolderWalkReport* report) {
    return FolderWalkTree(DriveRoot(driveLetter), files, dirs, report);
}

bool FolderWalkFilesCallback(char16_t driveLetter, TFileInfoCallback callback,
                             FolderWalkReport* report) {
    return FolderWalkTreeCallback(DriveRoot(driveLetter), callback, report);
}
