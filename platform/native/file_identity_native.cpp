// The inode and device numbers of the host path, the id and serial Wine gives its files. A link
// is not followed. The held descriptor keeps nothing from being renamed: POSIX has no such lock.
#include "platform/file_identity_calls.h"

#include "platform/files.h"
#include "platform/native/host_path_native.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::sys {

namespace {

std::uint32_t ErrorOf(int error) {
    switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES: return kErrorAccessDenied;
    default: return kErrorInvalidName;
    }
}

void Take(const struct stat& st, FileIdentity& identity) {
    identity.id = std::uint64_t(st.st_ino);
    identity.volumeSerial = std::uint32_t(st.st_dev);
}

} // namespace

std::uint32_t FileIdentityOf(const std::u16string& path, FileIdentity& identity) {
    struct stat st;
    if (::lstat(HostPath(path).c_str(), &st) != 0) return ErrorOf(errno);
    Take(st, identity);
    return 0;
}

std::uint32_t HoldFileIdentity(const std::u16string& path, FileIdentity& identity, std::intptr_t& handle) {
    // A link is opened itself, as on Windows, not the entry it points to.
    const int fd = ::open(HostPath(path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrorOf(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return ErrorOf(error);
    }
    Take(st, identity);
    handle = fd;
    return 0;
}

void CloseHeldFile(std::intptr_t handle) {
    ::close(int(handle));
}

} // namespace platform::sys
