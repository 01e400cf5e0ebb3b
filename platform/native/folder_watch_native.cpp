// The watch over a real tree with inotify: one watch per folder (inotify does not watch a subtree),
// a watch added for each folder that appears, each event turned into the notification the Windows
// call would give, so that both builds report changes through the same code.
#include "platform/folder_watch_calls.h"

#include "platform/native/host_path_native.h"
#include "platform/text.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace platform::sys {

namespace {

// Changes to file contents are not asked for, only entries that come, go or are renamed, and the
// end of the watched folder itself. IN_ONLYDIR makes adding a watch fail for anything but a
// folder, which WatchBelow relies on; IN_DONT_FOLLOW keeps links out, so a link back up the tree
// cannot make the walk endless.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR | IN_DONT_FOLLOW;

std::uint32_t WindowsError(int error) {
    switch (error) {
    case ENOENT:
        return 3;
    case ENOTDIR:
        return 267;
    case EACCES:
    case EPERM:
        return 5;
    case ENOSPC: // out of inotify watches
    case EMFILE:
        return 1450; // ERROR_NO_SYSTEM_RESOURCES
    default:
        return 1117;
    }
}

// Sole owner of a descriptor, with -1 for none. Copying is forbidden because two owners would
// close the same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Start fills `folders_` before it creates the thread, and from then on only that thread touches
// the map, so it needs no lock. The callback runs on that thread as well. Close stops the thread
// through a pipe and joins it before the members go away.
class InotifyFolderWatch final : public FolderWatch {
  public:
    InotifyFolderWatch(std::u16string root, FolderWatchCallback callback)
        : root_(std::move(root)), host_(HostPath(root_)), callback_(std::move(callback)) {
        // Paths below are joined as host_ + "/" + name, so a final slash would be doubled.
        if (!host_.empty() && host_.back() == '/') host_.pop_back();
    }
    ~InotifyFolderWatch() override { Close(); }

    std::uint32_t Start() {
        notify_ = std::make_unique<FileDescriptor>(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (notify_->get() < 0) return WindowsError(errno);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return WindowsError(errno);
        stopRead_ = std::make_unique<FileDescriptor>(ends[0]);
        stopWrite_ = std::make_unique<FileDescriptor>(ends[1]);
        const int rootWatch = ::inotify_add_watch(notify_->get(), host_.c_str(), kMask);
        if (rootWatch < 0) return WindowsError(errno);
        rootWatch_ = rootWatch;
        folders_[rootWatch] = "";
        // The root is watched before it is listed: a folder created in between is found by the
        // listing, by an event, or by both. Events wait in the inotify queue until the thread
        // runs.
        WatchBelow("");
        // Started last, so a Start that fails earlier leaves no thread to stop.
        thread_ = std::thread([this] { Run(); });
        return 0;
    }

    // May be called again: the second time there is no thread to join and the descriptor is
    // already reset. It must not be called from the callback, since that would make the thread
    // join itself.
    void Close() override {
        if (thread_.joinable()) {
            // The byte's value does not matter; its arrival makes the pipe readable and wakes the
            // poll, which otherwise waits without a time limit.
            const char stop = 1;
            (void)!::write(stopWrite_->get(), &stop, 1);
            thread_.join();
        }
        if (notify_) notify_->reset();
    }

  private:
    // Watches every folder under the folder at `relative` (host form, "" for the root).
    void WatchBelow(const std::string& relative) {
        const std::string path = relative.empty() ? host_ : host_ + "/" + relative;
        DIR* dir = ::opendir(path.c_str());
        if (!dir) return; // gone again: its holder's listing will tell
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // Some file systems do not tell the kind of an entry. Those are tried too, and
            // inotify_add_watch refuses the ones that are not folders.
            if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
            const std::string child = relative.empty() ? name : relative + "/" + name;
            const int wd = ::inotify_add_watch(notify_->get(), (host_ + "/" + child).c_str(), kMask);
            if (wd < 0) continue; // not a folder, or gone
            // A folder that already has a watch gets the same number back, so finding it twice
            // only rewrites its entry with the current path.
            folders_[wd] = child;
            WatchBelow(child);
        }
        ::closedir(dir);
    }

    // Drops the watches of a folder that was removed or renamed, and of all folders below it. A
    // watch follows the folder and not its name, so after a rename it would go on reporting under
    // the old path. For "sub", the entries "sub" and "sub/a" go, while "subway" stays because no
    // "/" follows the prefix.
    void Forget(const std::string& relative) {
        for (auto it = folders_.begin(); it != folders_.end();) {
            const std::string& path = it->second;
            const bool below = path == relative ||
                               (path.size() > relative.size() && path.compare(0, relative.size(), relative) == 0 &&
                                path[relative.size()] == '/');
            if (below && it->first != rootWatch_) {
                ::inotify_rm_watch(notify_->get(), it->first);
                it = folders_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Run() {
        // Aligned because the bytes are read in place as inotify_event records.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd waits[2] = {{stopRead_->get(), POLLIN, 0}, {notify_->get(), POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Checked before the events, so a stop wins over changes still waiting, and those are
            // not reported.
            if (waits[0].revents) return;
            const ssize_t n = ::read(notify_->get(), buffer, sizeof buffer);
            // The descriptor does not block, so a read with nothing to give returns at once and
            // the loop goes back to waiting.
            if (n <= 0) continue;
            FolderWatchReport report;
            std::vector<FolderNotification> notifications;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length: `len` covers the name with its padding. Stepping on
                // here, before the checks, lets each `continue` below move to the next record.
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    // Events were lost. The rest of the batch is still gone through so that
                    // `folders_` keeps up with it, but its notifications are dropped and the
                    // report names no folders.
                    report.kind = FolderWatchReport::Kind::Overflow;
                    continue;
                }
                // With the root deleted, moved or unmounted there is nothing left to watch: this
                // is the last report, the thread ends, and notifications gathered from the same
                // batch are not delivered.
                if (e->wd == rootWatch_ && (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
                    FolderWatchReport failed;
                    failed.kind = FolderWatchReport::Kind::Failed;
                    failed.error = (e->mask & IN_UNMOUNT) ? 21 : 3; // not ready; path not found
                    callback_(std::move(failed));
                    return;
                }
                const auto folder = folders_.find(e->wd);
                // Events queued before Forget removed a watch may still arrive with its number. An
                // event without a name concerns the watched folder itself; for a subfolder, its
                // parent's watch reports the removal by name.
                if (folder == folders_.end() || e->len == 0) continue;
                const std::string name(e->name);
                const std::string relative = folder->second.empty() ? name : folder->second + "/" + name;
                std::uint32_t action = 0;
                if (e->mask & IN_CREATE) action = kFileActionAdded;
                if (e->mask & IN_DELETE) action = kFileActionRemoved;
                if (e->mask & IN_MOVED_FROM) action = kFileActionRenamedOldName;
                if (e->mask & IN_MOVED_TO) action = kFileActionRenamedNewName;
                if (action == 0) continue;
                if (e->mask & IN_ISDIR) {
                    // A folder renamed from "a/x" to "b/y" inside the tree gives two events: the
                    // old name drops the watches for "a/x" and below, then the new name adds them
                    // again under "b/y".
                    if (action == kFileActionRemoved || action == kFileActionRenamedOldName) Forget(relative);
                    if (action == kFileActionAdded || action == kFileActionRenamedNewName) {
                        const int wd = ::inotify_add_watch(notify_->get(), (host_ + "/" + relative).c_str(), kMask);
                        if (wd >= 0) {
                            folders_[wd] = relative;
                            // Subfolders may have been made before the new watch existed, and a
                            // folder moved in brings its own along; neither gives events, so they
                            // are looked for.
                            WatchBelow(relative);
                        }
                    }
                }
                std::u16string windowsName = WindowsPathOfHost(relative);
                notifications.push_back({action, std::move(windowsName)});
            }
            if (report.kind == FolderWatchReport::Kind::Overflow) {
                report.error = 0;
                callback_(std::move(report));
                continue;
            }
            AddChangedFolders(root_, notifications, report.folders);
            if (!report.folders.empty()) callback_(std::move(report));
        }
    }

    std::u16string root_;
    std::string host_; // no final "/"
    FolderWatchCallback callback_;
    std::unique_ptr<FileDescriptor> notify_, stopRead_, stopWrite_;
    int rootWatch_ = -1;
    std::map<int, std::string> folders_; // watch -> folder, relative to the root in host form
    std::thread thread_;
};

} // namespace

std::unique_ptr<FolderWatch> StartSystemFolderWatch(const std::u16string& root, FolderWatchCallback callback,
                                                    std::uint32_t& error) {
    auto watch = std::make_unique<InotifyFolderWatch>(root, std::move(callback));
    error = watch->Start();
    // Destroying the half-started watch closes whatever descriptors it had opened; the caller gets
    // null and the code in `error`.
    if (error != 0) return nullptr;
    return watch;
}

} // namespace platform::sys
