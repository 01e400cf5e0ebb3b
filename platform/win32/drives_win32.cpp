// The logical drives on Windows.
#include "platform/drives_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>

namespace platform::sys {

std::uint32_t LogicalDriveMask() { return GetLogicalDrives(); }

std::uint32_t DriveType(const std::u16string& root) {
    return GetDriveTypeW(W(root));
}

} // namespace platform::sys
