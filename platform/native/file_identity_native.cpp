// The inode number of the host path, the id Wine gives its files. A link is not followed (lstat).
#include "platform/file_identity_calls.h"

#include "platform/files.h"
#include "platform/native/host_path_native.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform::sys {

std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id) {
    struct stat st;
    if (::lstat(HostPath(path).c_str(), &st) != 0) {
        switch (errno) {
        case ENOENT: return kErrorFileNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES: return kErrorAccessDenied;
        default: return kErrorInvalidName;
        }
    }
    id = std::uint64_t(st.st_ino);
    return 0;
}

} // namespace platform::sys
