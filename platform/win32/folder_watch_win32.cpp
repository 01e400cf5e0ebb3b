// The drive's tree watched with ReadDirectoryChangesW, one overlapped read kept pending on a thread
// of the watch's own.
#include "platform/folder_watch_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

namespace platform::sys {

namespace {

// Large enough that a burst of changes between two reads rarely overflows the system's queue,
// which is sized after the first read's buffer; a network drive refuses more than 64 KiB.
constexpr DWORD kBufferBytes = 512 * 1024;
constexpr DWORD kNetworkBufferBytes = 64 * 1024;
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

class Handle {
  public:
    explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    void reset() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }

  private:
    HANDLE h_;
};

// A name the system gave in its 8.3 form names the same entry by its long name, while its folder
// still exists: asked here, where the system can answer, so that the folder found later is the one
// the index knows by its long name.
std::u16string LongName(const std::u16string& root, const std::u16string& name) {
    if (name.find(u'~') == std::u16string::npos) return name;
    std::u16string path = root + name;
    std::u16string tail;
    while (!path.empty()) {
        std::u16string buffer(32768, u'\0');
        const DWORD n = GetLongPathNameW(W(path), W(buffer.data()), DWORD(buffer.size()));
        if (n != 0 && n < buffer.size()) {
            std::u16string full = buffer.substr(0, n);
            if (full.size() < root.size() || full.compare(0, root.size(), root) != 0) return name;
            if (!full.empty() && full.back() == u'\\' && !tail.empty()) full.pop_back();
            return full.substr(root.size()) + tail;
        }
        const std::size_t cut = path.rfind(u'\\');
        if (cut == std::u16string::npos || cut + 1 <= root.size()) return name;
        tail = path.substr(cut) + tail;
        path.resize(cut);
    }
    return name;
}

class Win32FolderWatch final : public FolderWatch {
  public:
    Win32FolderWatch(std::u16string root, FolderWatchCallback callback)
        : root_(std::move(root)), callback_(std::move(callback)) {}
    ~Win32FolderWatch() override { Close(); }

    // Opens the root and arms the first read on the watch's thread; 0 or the error.
    std::uint32_t Start() {
        folder_ = std::make_unique<Handle>(CreateFileW(
            W(root_), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        if (!folder_->get()) return GetLastError();
        stop_ = std::make_unique<Handle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop_->get()) return GetLastError();
        done_ = std::make_unique<Handle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!done_->get()) return GetLastError();
        // Shared: the thread may still be inside set_value when the wait below returns.
        auto armed = std::make_shared<std::promise<std::uint32_t>>();
        std::future<std::uint32_t> firstRead = armed->get_future();
        thread_ = std::thread([this, armed] { Run(*armed); });
        const std::uint32_t error = firstRead.get();
        if (error != 0) Close();
        return error;
    }

    void Close() override {
        if (thread_.joinable()) {
            SetEvent(stop_->get());
            thread_.join();
        }
        if (folder_) folder_->reset();
    }

    std::uintptr_t DeviceHandle() const override {
        return folder_ ? reinterpret_cast<std::uintptr_t>(folder_->get()) : 0;
    }

  private:
    // Issues one read; 0 or the error.
    std::uint32_t Arm() {
        ResetEvent(done_->get());
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = done_->get();
        if (ReadDirectoryChangesW(folder_->get(), buffer_.data(), DWORD(buffer_.size() * sizeof(DWORD)), TRUE,
                                  kFilter, nullptr, &overlapped_, nullptr))
            return 0;
        return GetLastError();
    }

    void Run(std::promise<std::uint32_t>& armed) {
        buffer_.assign(kBufferBytes / sizeof(DWORD), 0);
        std::uint32_t error = Arm();
        if (error == ERROR_INVALID_PARAMETER) {
            buffer_.assign(kNetworkBufferBytes / sizeof(DWORD), 0);
            error = Arm();
        }
        armed.set_value(error);
        if (error != 0) return;

        for (;;) {
            const HANDLE waits[2] = {stop_->get(), done_->get()};
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (woke != WAIT_OBJECT_0 + 1) {
                // Stopping (or the wait itself failed): the read must end before its buffer goes.
                CancelIoEx(folder_->get(), &overlapped_);
                DWORD ignored = 0;
                GetOverlappedResult(folder_->get(), &overlapped_, &ignored, TRUE);
                return;
            }
            DWORD bytes = 0;
            FolderWatchReport report;
            if (!GetOverlappedResult(folder_->get(), &overlapped_, &bytes, FALSE)) {
                const DWORD failed = GetLastError();
                if (failed == ERROR_NOTIFY_ENUM_DIR) {
                    report.kind = FolderWatchReport::Kind::Overflow;
                    report.error = failed;
                } else {
                    report.kind = FolderWatchReport::Kind::Failed;
                    report.error = failed;
                    callback_(std::move(report));
                    return;
                }
            } else {
                report = ReportOfRead(root_, reinterpret_cast<const std::uint8_t*>(buffer_.data()),
                                      std::min<std::size_t>(bytes, buffer_.size() * sizeof(DWORD)),
                                      [this](FolderNotification& n) { n.name = LongName(root_, n.name); });
            }
            // Re-armed before the report is handled, so that changes meanwhile are queued.
            const std::uint32_t rearm = Arm();
            if (report.kind != FolderWatchReport::Kind::Changed || !report.folders.empty())
                callback_(std::move(report));
            if (rearm != 0) {
                FolderWatchReport failed;
                failed.kind = FolderWatchReport::Kind::Failed;
                failed.error = rearm;
                callback_(std::move(failed));
                return;
            }
        }
    }

    std::u16string root_;
    FolderWatchCallback callback_;
    std::unique_ptr<Handle> folder_, stop_, done_;
    std::vector<DWORD> buffer_; // DWORD-aligned, as the call requires
    OVERLAPPED overlapped_{};
    std::thread thread_;
};

} // namespace

std::unique_ptr<FolderWatch> StartSystemFolderWatch(const std::u16string& root, FolderWatchCallback callback,
                                                    std::uint32_t& error) {
    auto watch = std::make_unique<Win32FolderWatch>(root, std::move(callback));
    error = watch->Start();
    if (error != 0) return nullptr;
    return watch;
}

} // namespace platform::sys
