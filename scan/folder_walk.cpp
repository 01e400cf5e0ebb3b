#include "scan/folder_walk.h"

#include "platform/folder_listing.h"
#include "platform/folder_reads.h"
#include "scan/assigned_reference.h"
#include "scan/folder_entry_kind.h"
#include "scan/folder_reads_ahead.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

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

constexpr std::uint64_t kVolumeToRead = ~std::uint64_t(0);

struct PendingFolder {
    std::u16string path; // in the exact form, with a final "\"
    std::uint64_t id;    // as its parent listed it; 0 when none was given
    std::uint64_t number;
    std::uint64_t volume; // the volume it is on, kVolumeToRead when its listing must say
    FolderReadsAhead::JobPtr ahead; // its reading, when folders are read ahead
};

// The folders entered so far, by volume and id.
class EnteredFolders {
  public:
    // False when the folder was entered before. A folder without an id, or on a volume the system
    // does not name, cannot be told apart from others.
    bool Enter(std::uint64_t volume, std::uint64_t id) {
        if (id == 0 || volume == 0) return true;
        return entered_.insert({volume, id}).second;
    }

  private:
    struct Hash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
            return std::hash<std::uint64_t>()(k.second * 0x9E3779B97F4A7C15ull ^ k.first);
        }
    };
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, Hash> entered_;
};

// `path` as it is spelled, never rewritten by Windows' path rules (which drop a name's final dots
// and spaces, so that "x.\" would open the sibling "x"): "\\?\" before a drive's path,
// "\\?\UNC\" for a share's. A path that has a prefix keeps it.
std::u16string ExactForm(const std::u16string& path) {
    if (path.rfind(u"\\\\?\\", 0) == 0 || path.rfind(u"\\\\.\\", 0) == 0) return path;
    if (path.rfind(u"\\\\", 0) == 0) return u"\\\\?\\UNC\\" + path.substr(2);
    return u"\\\\?\\" + path;
}

// Failures that say the drive itself is gone, not one folder: no such drive, not ready, another or
// no disk in it, the device removed or not connected, the volume dismounted, the network share or
// its connection lost.
bool DriveIsGone(std::uint32_t error) {
    switch (error) {
    case platform::kErrorInvalidDrive:
    case platform::kErrorNotReady:
    case platform::kErrorWrongDisk:
    case platform::kErrorBadNetPath:
    case platform::kErrorDevNotExist:
    case platform::kErrorUnexpectedNetError:
    case platform::kErrorNetNameDeleted:
    case platform::kErrorUnrecognizedVolume:
    case platform::kErrorFileInvalid:
    case platform::kErrorMediaChanged:
    case platform::kErrorNoMediaInDrive:
    case platform::kErrorDeviceNotConnected:
    case platform::kErrorDeviceRemoved:
        return true;
    default:
        return false;
    }
}

// Walks the tree under `root`, handing each entry to
// deliver(std::u16string_view name, bool directory, std::uint64_t number, std::uint64_t parent).
template <typename Deliver>
bool Walk(const std::u16string& rootPath, FolderWalkReport& report, Deliver&& deliver) {
    report = FolderWalkReport{};
    std::unique_ptr<platform::FolderLister> lister = platform::MakeFolderLister();
    Numbering numbering(report);
    const std::u16string root = ExactForm(rootPath);

    std::uint64_t rootId = 0;
    if (std::uint32_t error = lister->FolderId(root, rootId)) {
        report.rootError = error;
        return false;
    }
    // A failed listing is one folder's trouble only while the drive's root is still the one the
    // walk began on; otherwise the rest of the tree is out of reach and the walk is cut off.
    const auto cutOff = [&](std::uint32_t error) {
        if (DriveIsGone(error)) {
            report.cutOffError = error;
            return true;
        }
        std::uint64_t id = 0;
        if (std::uint32_t rootError = lister->FolderId(root, id)) {
            report.cutOffError = rootError;
            return true;
        }
        if (id != rootId) {
            report.cutOffError = error;
            return true;
        }
        return false;
    };

    // The walk's own thread is one of the readers: it reads the folder it enters when no other
    // reader has begun it, while the others read the folders that come after it.
    const unsigned atOnce = platform::FoldersReadAtOnce(rootPath);
    std::optional<FolderReadsAhead> ahead;
    if (atOnce > 1) ahead.emplace(atOnce - 1);

    platform::FolderContents contents;
    FolderReadsAhead::Listing listing; // the folders read ahead in the folder entered
    EnteredFolders entered;
    std::vector<PendingFolder> pending;
    pending.push_back({root, rootId, numbering.Folder(rootId), kVolumeToRead,
                       ahead ? ahead->Ask(root, rootId, platform::FolderVolume::Read) : nullptr});
    report.assignedNumbers = 0; // counts delivered entries; the root is not one
    bool atRoot = true;

    while (!pending.empty()) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        if (folder.ahead) {
            listing = ahead->Take(*folder.ahead, *lister, contents);
        } else {
            listing.error = lister->List(folder.path, folder.id, contents,
                                         folder.volume == kVolumeToRead
                                             ? platform::FolderVolume::Read
                                             : platform::FolderVolume::Inherited);
            listing.folders.clear();
        }
        const std::uint32_t error = listing.error;
        if (error != 0 && atRoot && contents.entries.empty()) {
            report.rootError = error;
            return false;
        }
        atRoot = false;
        if (error != 0 && cutOff(error)) return false;
        const std::uint64_t volume =
            folder.volume == kVolumeToRead ? contents.volume : folder.volume;
        if (!entered.Enter(volume, contents.id)) {
            ++report.foldersEnteredBefore;
            if (ahead) ahead->Drop(listing.folders);
            continue;
        }
        ++report.foldersRead;
        if (error != 0) ++report.foldersSkipped;

        const std::size_t firstChild = pending.size();
        std::size_t folderIndex = 0;
        for (const platform::ListedEntry& e : contents.entries) {
            const std::u16string_view name = contents.name(e);
            const bool directory = (e.attributes & platform::kFileAttributeDirectory) != 0;
            const std::uint64_t number = directory ? numbering.Folder(e.id) : numbering.File(e.id);
            ++report.entries;
            deliver(name, directory, number, folder.number);
            switch (KindOf(e, folder.path.size())) {
            case EntryKind::File:
                continue;
            case EntryKind::Link:
                ++report.linksNotEntered;
                continue;
            case EntryKind::TooLong:
                ++report.foldersSkipped;
                continue;
            case EntryKind::Folder:
                break;
            }
            std::u16string path;
            path.reserve(folder.path.size() + name.size() + 1);
            path.append(folder.path).append(name).push_back(u'\\');
            // Whoever read this folder asked for its folders, in this order.
            FolderReadsAhead::JobPtr read =
                folderIndex < listing.folders.size() ? listing.folders[folderIndex] : nullptr;
            ++folderIndex;
            const std::uint64_t childVolume =
                VolumeOf(e) == platform::FolderVolume::Read ? kVolumeToRead : volume;
            pending.push_back({std::move(path), e.id, number, childVolume, std::move(read)});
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
    const bool walked =
        Walk(root, report ? *report : local,
             [&](std::u16string_view name, bool directory, std::uint64_t number,
                 std::uint64_t parent) { (directory ? dirs : files).append(name, number, parent); });
    if (!walked) { // part of a tree is no index of it
        files.clear();
        dirs.clear();
    }
    return walked;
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
