#include "platform/folder_reads.h"

#include "platform/drives.h"
#include "platform/drives_calls.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<unsigned> installed{0};

// The root of the volume that holds `path`: "C:\" for a drive's paths, "\\server\share\" for a
// share's; anything else as it is.
std::u16string VolumeRoot(const std::u16string& path) {
    std::u16string p = path;
    if (p.rfind(u"\\\\?\\UNC\\", 0) == 0) p = u"\\\\" + p.substr(8);
    else if (p.rfind(u"\\\\?\\", 0) == 0) p = p.substr(4);
    if (p.size() >= 2 && p[1] == u':') return p.substr(0, 2) + u"\\";
    if (p.rfind(u"\\\\", 0) == 0) {
        const std::size_t server = p.find(u'\\', 2);
        if (server == std::u16string::npos) return p;
        const std::size_t share = p.find(u'\\', server + 1);
        return share == std::u16string::npos ? p + u"\\" : p.substr(0, share + 1);
    }
    return p;
}

} // namespace

unsigned FoldersReadAtOnceFor(std::uint32_t driveType, SeekPenalty penalty) {
    switch (driveType) {
    case kDriveRemote:
    case kDriveRemovable:
    case kDriveCdrom:
        return 1;
    default:
        return penalty == SeekPenalty::Yes ? 1 : kFoldersReadAtOnce;
    }
}

unsigned FoldersReadAtOnce(const std::u16string& root) {
    if (const unsigned n = installed.load()) return n;
    const std::u16string volume = VolumeRoot(root);
    const std::uint32_t type = DriveType(volume);
    // The drive's type alone may decide; the seek penalty is a call to the storage driver.
    if (FoldersReadAtOnceFor(type, SeekPenalty::No) == 1) return 1;
    return FoldersReadAtOnceFor(type, sys::DriveSeekPenalty(volume));
}

unsigned SetFoldersReadAtOnce(unsigned n) { return installed.exchange(n); }

} // namespace platform
