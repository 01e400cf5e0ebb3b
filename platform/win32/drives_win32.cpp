// The logical drives on Windows.
#include "platform/drives_calls.h"

#include <windows.h>

namespace platform::sys {

std::uint32_t LogicalDriveMask() { return GetLogicalDrives(); }

std::uint32_t DriveType(const std::u16string& root) {
    return GetDriveTypeW(reinterpret_cast<const wchar_t*>(root.c_str()));
}

} // namespace platform::sys
