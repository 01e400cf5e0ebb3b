// Folder listing on POSIX, as the Windows listing reports it: inode numbers as ids, symbolic links
// as name-surrogate reparse points that are opened as themselves, paths not in the exact form
// rewritten as Windows rewrites them, the error codes the Windows calls would give.
#include "platform/folder_listing.h"

#include "platform/native/host_path_native.h"
#include "platform/text.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::uint32_t WindowsError(int error) {
    switch (error) {
    case ENOENT:
        return 3; // ERROR_PATH_NOT_FOUND: a folder that is not (or no longer) there
    case ENOTDIR:
        return kErrorDirectory;
    case EACCES:
    case EPERM:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENAMETOOLONG:
        return 206;
    case ELOOP: // what O_NOFOLLOW gives for a link
        return 1921; // ERROR_CANT_RESOLVE_FILENAME
    default:
        return 1117; // ERROR_IO_DEVICE
    }
}

// The host path of a Windows path, read as Windows reads it: in the exact form ("\\?\" first) as
// spelled; otherwise a name before a "\\" loses one final dot ("x.\\" is "x\\", "x..\\" is "x.\\"),
// and the last name, when no "\\" ends the path, every final dot and space. Spaces before a "\\"
// stay, as they do on Windows and under Wine.
std::string HostPathAsRead(const std::u16string& path) {
    constexpr std::u16string_view kExact = u"\\\\?\\";
    if (std::u16string_view(path).substr(0, kExact.size()) == kExact)
        return HostPath(std::u16string_view(path).substr(kExact.size()));
    std::u16string rewritten;
    rewritten.reserve(path.size());
    const auto endName = [&rewritten](bool last) {
        const std::size_t nameStart = rewritten.rfind(u'\\') + 1; // npos + 1 is 0
        const std::u16string_view name(rewritten.data() + nameStart, rewritten.size() - nameStart);
        if (name == u"." || name == u"..") return; // they keep their meaning
        if (!last) {
            if (!name.empty() && name.back() == u'.') rewritten.pop_back();
            return;
        }
        std::size_t end = rewritten.size();
        while (end > nameStart && (rewritten[end - 1] == u'.' || rewritten[end - 1] == u' ')) --end;
        rewritten.resize(end);
    };
    for (char16_t c : path) {
        if (c == u'\\') endName(false);
        rewritten.push_back(c);
    }
    endName(true);
    return HostPath(rewritten);
}

class Dir {
  public:
    explicit Dir(DIR* d) : d_(d) {}
    ~Dir() {
        if (d_) closedir(d_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* get() const { return d_; }

  private:
    DIR* d_;
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class NativeFolderLister final : public FolderLister {
  public:
    // The device number comes with the folder's inode number: it is always given.
    std::uint32_t List(const std::u16string& path, std::uint64_t expectedId, FolderContents& out,
                       FolderVolume) override {
        out.clear();
        const std::string p = HostPathAsRead(path);
        // A link is opened as itself, and a link is no folder to list.
        const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return WindowsError(errno);
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return WindowsError(error);
        }
        out.volume = std::uint64_t(st.st_dev);
        out.id = std::uint64_t(st.st_ino);
        if (expectedId != 0 && out.id != expectedId) {
            ::close(fd);
            return kErrorFolderReplaced;
        }
        Dir dir(::fdopendir(fd));
        if (!dir.get()) {
            const int error = errno;
            ::close(fd);
            return WindowsError(error);
        }
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir.get());
            if (!e) return errno == 0 ? 0 : WindowsError(errno);
            if (IsDotOrDotDot(e->d_name)) continue;
            const std::uint32_t attributes = Attributes(fd, e);
            out.add(Widen(e->d_name), std::uint64_t(e->d_ino), attributes,
                    (attributes & kFileAttributeReparsePoint) ? kReparseTagSymlink : 0);
        }
    }

    std::uint32_t FolderId(const std::u16string& path, std::uint64_t& id) override {
        id = 0;
        struct stat st;
        if (::lstat(HostPathAsRead(path).c_str(), &st) != 0) return WindowsError(errno);
        if (!S_ISDIR(st.st_mode)) return kErrorDirectory;
        id = std::uint64_t(st.st_ino);
        return 0;
    }

  private:
    // Readdir tells the kind of nearly every entry; a look at the inode is needed only where it
    // does not, and for a link, to tell whether it leads to a folder.
    static std::uint32_t Attributes(int fd, const dirent* e) {
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR) return kFileAttributeDirectory;
        if (type != DT_LNK) return 0;
        std::uint32_t attributes = kFileAttributeReparsePoint;
        if (::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            attributes |= kFileAttributeDirectory;
        return attributes;
    }

    std::u16string_view Widen(const char* name) {
        const std::size_t bytes = std::strlen(name);
        name_.resize(bytes);
        bool ascii = true;
        for (std::size_t i = 0; i < bytes; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            ascii = ascii && c < 0x80;
            name_[i] = char16_t(c);
        }
        if (ascii) return name_;
        name_ = FromUtf8(std::string_view(name, bytes));
        return name_;
    }

    std::u16string name_; // the working name, reused for every entry
};

} // namespace

std::unique_ptr<FolderLister> SystemFolderLister() {
    return std::make_unique<NativeFolderLister>();
}

} // namespace platform
