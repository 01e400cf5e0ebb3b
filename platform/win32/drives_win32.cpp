// The logical drives on Windows.
#include "platform/drives_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>
#include <winioctl.h>

namespace platform::sys {

// Answers three questions about drives: which letters exist, what type a root is, and whether its
// storage has a seek penalty. The first two hand back the system's number unchanged, with bit 0 of
// the mask standing for A:. The third opens the volume for one query, and every failure on the way
// gives Unknown.
std::uint32_t LogicalDriveMask() { return GetLogicalDrives(); }

std::uint32_t DriveType(const std::u16string& root) {
    return GetDriveTypeW(W(root));
}

SeekPenalty DriveSeekPenalty(const std::u16string& root) {
    // Only a root such as "C:\" passes; it becomes "\\.\C:", without the trailing backslash, which
    // would name the root folder instead of the volume.
    if (root.size() != 3 || root[1] != u':') return SeekPenalty::Unknown;
    // No access is asked for: the storage query needs none, so it works without administrator
    // rights.
    const std::u16string device = u"\\\\.\\" + root.substr(0, 2);
    HANDLE volume = CreateFileW(W(device), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) return SeekPenalty::Unknown;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
    DWORD got = 0;
    const BOOL asked = DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                                       &answer, sizeof answer, &got, nullptr);
    CloseHandle(volume);
    if (!asked || got < sizeof answer) return SeekPenalty::Unknown;
    return answer.IncursSeekPenalty ? SeekPenalty::Yes : SeekPenalty::No;
}

} // namespace platform::sys
