// The file calls on POSIX, reporting the error codes the Windows calls would give.
#include "platform/file_calls.h"

#include "platform/native/host_path_native.h"
#include "platform/text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace platform::sys {

namespace {

// Follows links, so a link to a folder counts as a folder. A failing stat, whatever the cause,
// gives false.
bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Windows code for errno after a call on `path`.
std::uint32_t windowsError(int error, const std::string& path = {}) {
    switch (error) {
    case ENOENT: {
        // Windows tells a missing file (2) from a missing folder on the way to it (3).
        std::string::size_type slash = path.find_last_of('/');
        // The slash stays in the folder name so that "/x" is checked against "/" and not an empty
        // path; "a/b.txt" is checked against "a/". Without a slash the current folder is meant, so
        // a call that passes no path gets file-not-found for ENOENT.
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        return isFolder(folder) ? kErrorFileNotFound : kErrorPathNotFound;
    }
    case ENOTDIR:
        return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return kErrorAccessDenied;
    case EEXIST:
        return kErrorFileExists;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case EBADF:
        return 6; // ERROR_INVALID_HANDLE
    case EINVAL:
        return 87; // ERROR_INVALID_PARAMETER
    case EFBIG:
        return kErrorFileTooLarge;
    case EIO:
        return 1117; // ERROR_IO_DEVICE
    default:
        return 1117;
    }
}

} // namespace

// The sharing mode has no effect here. `handle` is written only on success. The file is opened for
// reading and writing in each mode, so a file that may only be read fails with access denied, and
// so does a folder (EISDIR).
std::uint32_t OpenFile(const std::u16string& path, OpenMode mode, Sharing, std::intptr_t& handle) {
    // c_str() would end at the embedded zero and open a different, shorter path.
    if (path.find(u'\0') != std::u16string::npos) return kErrorInvalidName;
    const std::string p = HostPath(path);
    int flags = O_RDWR | O_CLOEXEC;
    switch (mode) {
    case OpenMode::CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OpenMode::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case OpenMode::OpenExisting:
        break;
    }
    int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0) return windowsError(errno, p);
    handle = fd;
    return 0;
}

std::uint32_t FileSize(std::intptr_t handle, std::uint64_t& bytes) {
    struct stat st;
    if (::fstat(int(handle), &st) != 0) return windowsError(errno);
    bytes = std::uint64_t(st.st_size);
    return 0;
}

std::uint32_t FilePosition(std::intptr_t handle, std::uint64_t& offset) {
    off_t at = ::lseek(int(handle), 0, SEEK_CUR);
    if (at < 0) return windowsError(errno);
    offset = std::uint64_t(at);
    return 0;
}

// read() may return fewer bytes than asked, so the loop goes on until the buffer is full or the
// file ends. On an error `done` still tells how many bytes arrived before it.
std::uint32_t ReadFile(std::intptr_t handle, void* buffer, std::uint32_t bytes,
                       std::uint32_t& done) {
    done = 0;
    auto* at = static_cast<unsigned char*>(buffer);
    while (done < bytes) {
        ssize_t n = ::read(int(handle), at + done, bytes - done);
        if (n < 0) {
            // A signal came before any byte was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            return windowsError(errno);
        }
        if (n == 0) break; // the end of the file: a short read, as ReadFile reports it
        done += std::uint32_t(n);
    }
    return 0;
}

// A partial write is continued from where it stopped. When the disk fills up midway, the next
// round gets ENOSPC, and `done` holds what was written until then.
std::uint32_t WriteFile(std::intptr_t handle, const void* buffer, std::uint32_t bytes,
                        std::uint32_t& done) {
    done = 0;
    auto* at = static_cast<const unsigned char*>(buffer);
    while (done < bytes) {
        ssize_t n = ::write(int(handle), at + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return windowsError(errno);
        }
        done += std::uint32_t(n);
    }
    return 0;
}

std::uint32_t FlushFile(std::intptr_t handle) {
    while (::fsync(int(handle)) != 0) {
        if (errno != EINTR) return windowsError(errno);
    }
    return 0;
}

std::uint32_t CloseFile(std::intptr_t handle) {
    // After EINTR Linux has already released the descriptor. Calling close again could hit a file
    // that another thread has just opened under the same number, so this counts as closed.
    if (::close(int(handle)) != 0 && errno != EINTR) return windowsError(errno);
    return 0;
}

// Links are followed: a link to a folder is a Folder, a dangling one is Missing. Missing also
// covers a path that cannot be examined, such as one below a folder without search permission;
// whatever else exists and is no folder is a File.
PathKind GetPathKind(const std::u16string& path) {
    struct stat st;
    if (path.find(u'\0') != std::u16string::npos) return PathKind::Missing;
    if (::stat(HostPath(path).c_str(), &st) != 0) return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

std::uint32_t ReplaceFile(const std::u16string& from, const std::u16string& to) {
    const std::string source = HostPath(from);
    const std::string target = HostPath(to);
    // MoveFileEx does not replace a folder.
    if (isFolder(target)) return kErrorAccessDenied;
    // rename() swaps an existing target in one step, so a reader of that name finds either the old
    // file or the new one. It cannot cross file systems: EXDEV ends up in the default case, 1117.
    if (::rename(source.c_str(), target.c_str()) != 0) return windowsError(errno, source);
    // Not flushed to disk here, unlike MOVEFILE_WRITE_THROUGH: on ext4 a folder sync also forces
    // out the data of the whole file, which the stand-in has no reason to pay for.
    return 0;
}

std::uint32_t RemoveFile(const std::u16string& path) {
    const std::string p = HostPath(path);
    // isFolder follows links, so a link to a folder is refused too, although unlink() would remove
    // only the link.
    if (isFolder(p)) return kErrorAccessDenied;
    if (::unlink(p.c_str()) != 0) return windowsError(errno, p);
    return 0;
}

// Only a hint to the system: failures are ignored, and the contents of the file do not change.
void DropCachedContents(const std::u16string& path) {
    if (path.find(u'\0') != std::u16string::npos) return;
    const int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // Only pages already on the disk are dropped; any others stay and are written as usual.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

std::uint32_t CurrentProcessId() {
    return std::uint32_t(::getpid());
}

// Gives bare names without the folder, in the order readdir yields them, unsorted. A folder that
// cannot be opened looks the same as an empty one.
std::vector<std::u16string> FolderFileNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    const std::string p = HostPath(folder);
    DIR* dir = ::opendir(p.empty() ? "." : p.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st;
        const std::string full = (p.empty() || p.back() == '/' ? p : p + '/') + entry->d_name;
        // lstat does not follow links, so links are left out here even when they lead to a regular
        // file. An entry deleted since readdir returned it is skipped as well.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(FromUtf8(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool ProcessRunning(std::uint32_t processId) {
    // 0 and ids past a pid_t are no process; kill() would read them as a group or fail anyway.
    if (processId == 0 || processId > std::uint32_t(INT_MAX)) return false;
    // Signal 0 delivers nothing and only checks that the process can be signalled. EPERM means
    // that it exists but belongs to another user, so it is running too.
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and FILETIME steps in a second.
constexpr std::uint64_t kUnixEpochSeconds = 11644473600ull;
constexpr std::uint64_t kStepsPerSecond = 10000000ull;

// Counts 100-nanosecond steps since 1601. One and a half seconds after the Unix epoch, tv_sec is 1
// and tv_nsec 500000000: 11644473601 * 10000000 + 5000000 = 116444736015000000.
std::uint64_t fileTimeOf(const struct timespec& t) {
    return (std::uint64_t(t.tv_sec) + kUnixEpochSeconds) * kStepsPerSecond +
           std::uint64_t(t.tv_nsec) / 100;
}

} // namespace

std::uint32_t LastWriteTime(const std::u16string& path, std::uint64_t& fileTime) {
    if (path.find(u'\0') != std::u16string::npos) return kErrorInvalidName;
    const std::string p = HostPath(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return windowsError(errno, p);
    fileTime = fileTimeOf(st.st_mtim);
    return 0;
}

std::uint64_t CurrentFileTime() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return fileTimeOf(now);
}

std::uint32_t SetLastWriteTime(const std::u16string& path, std::uint64_t fileTime) {
    if (path.find(u'\0') != std::u16string::npos) return kErrorInvalidName;
    const std::string p = HostPath(path);
    // The reverse of fileTimeOf: shift to the Unix epoch, then split into whole seconds and a
    // rest. A rest of 5000000 steps becomes 500000000 ns. The subtraction is unsigned, so
    // `fileTime` must not lie before 1970.
    const std::uint64_t sinceUnix = fileTime - kUnixEpochSeconds * kStepsPerSecond;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the last access stays
    times[1].tv_sec = time_t(sinceUnix / kStepsPerSecond);
    times[1].tv_nsec = long(sinceUnix % kStepsPerSecond) * 100;
    if (::utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) return windowsError(errno, p);
    return 0;
}

} // namespace platform::sys
