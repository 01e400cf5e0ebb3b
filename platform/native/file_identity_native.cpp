// The inode number of the host path, the id Wine gives its files. A link is not followed (lstat).
#include "platform/file_identity_calls.h"

#include "platform/files.h"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform::sys {

std::uint32_t FileIdOf(const std::u16string& path, std::uint64_t& id) {
    std::u16string p = path;
    std::replace(p.begin(), p.end(), u'\\', u'/');
    std::string host;
    try {
        host = std::filesystem::path(p).string();
    } catch (const std::system_error&) {
        return kErrorInvalidName; // a lone surrogate has no host spelling
    }
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) {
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
