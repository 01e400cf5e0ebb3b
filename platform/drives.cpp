/*
 * Sends each drive query to a test's function if one is installed, otherwise to the system.
 */
#include "platform/drives.h"

#include "platform/drives_calls.h"

#include <utility>

namespace platform {

namespace {
DriveQueries& installed() {
    static DriveQueries queries;
    return queries;
}
} // namespace

std::uint32_t LogicalDriveMask() {
    // Each member is checked on its own, so a test may replace the mask and leave drive types to
    // the system.
    if (installed().logicalDriveMask) return installed().logicalDriveMask();
    return sys::LogicalDriveMask();
}

std::uint32_t DriveType(const std::u16string& root) {
    if (installed().driveType) return installed().driveType(root);
    return sys::DriveType(root);
}

DriveQueries SetDriveQueriesForTests(DriveQueries queries) {
    return std::exchange(installed(), std::move(queries));
}

} // namespace platform
