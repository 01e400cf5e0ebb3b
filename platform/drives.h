// The machine's logical drives, as GetLogicalDrives and GetDriveTypeW report them.
//
// The native build has no drive letters: its mask is 0 and every root has no volume behind it.
// Tests supply their own answers through SetDriveQueriesForTests, so the work done on the answers
// runs the same in both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Drive types, as GetDriveTypeW returns them.
inline constexpr std::uint32_t kDriveUnknown = 0;
inline constexpr std::uint32_t kDriveNoRootDir = 1;
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kDriveRemote = 4;
inline constexpr std::uint32_t kDriveCdrom = 5;
inline constexpr std::uint32_t kDriveRamdisk = 6;

// Bit i set when drive 'A' + i exists; 0 when the call fails.
std::uint32_t LogicalDriveMask();
// The type of the drive whose root is `root` ("C:\"); kDriveUnknown when it cannot be determined.
std::uint32_t DriveType(const std::u16string& root);

struct DriveQueries {
    std::function<std::uint32_t()> logicalDriveMask;
    std::function<std::uint32_t(const std::u16string& root)> driveType;
};

// Answers the two queries from `queries` instead of the system; an empty member asks the system
// again. Returns the answers installed before.
DriveQueries SetDriveQueriesForTests(DriveQueries queries);

} // namespace platform
