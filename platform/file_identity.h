// The identity of what a path names on disk: the file id that the file system keeps for it, which
// on NTFS is the entry's 64-bit file reference number (the number the change journal reports).
//
// The path is opened with no access rights, as a folder or a file alike, and a link or junction is
// not followed: the id is that of the entry the path names itself. The native stand-in takes the
// inode number of the host path ("\" read as "/"), as Wine does for its file ids.
//
// Tests can answer in place of the system through SetFileIdForTests, in both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The file id of `path` in `id`. Returns 0, or the system's error code when the path cannot be
// opened or its information read (2 file not found, 3 path not found, 5 access denied, ...);
// `id` is left unchanged then.
std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id);

using FileIdReader = std::function<std::uint32_t(const std::u16string& path, std::uint64_t& id)>;
// Hands every request to `reader` instead of the system; an empty reader restores the system.
// Returns the reader installed before.
FileIdReader SetFileIdForTests(FileIdReader reader);

} // namespace platform
