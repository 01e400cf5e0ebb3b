// A POSIX system has no drive letters: no drive exists, and no root has a volume behind it.
#include "platform/drives.h"
#include "platform/drives_calls.h"

namespace platform::sys {

std::uint32_t LogicalDriveMask() { return 0; }

std::uint32_t DriveType(const std::u16string&) { return kDriveNoRootDir; }

// The stand-in's folders are read as from a fixed drive of unknown kind.
SeekPenalty DriveSeekPenalty(const std::u16string&) { return SeekPenalty::Unknown; }

} // namespace platform::sys
