// Folder listing on Windows: one handle per folder, opened without following a link and checked
// against the id the walk expects, read in 64 KiB batches of FILE_ID_BOTH_DIR_INFO records.
#include "platform/folder_listing.h"

#include "platform/long_path.h"
#include "platform/win32/wide_text_win32.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>

namespace platform {

namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::size_t kNameOffset = offsetof(FILE_ID_BOTH_DIR_INFO, FileName);

// Others may go on changing the folder while it is read: the walk must not get in their way.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A link is opened as itself: whatever the path names now, it is never another folder reached
// through it.
constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The opened file's volume serial number and file index.
DWORD Identify(HANDLE file, std::uint64_t& volume, std::uint64_t& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return GetLastError();
    volume = info.dwVolumeSerialNumber;
    id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

// The opened file's index alone: the number GetFileInformationByHandle gives as nFileIndex,
// without the volume query that call also makes.
DWORD IdentifyFile(HANDLE file, std::uint64_t& id) {
    IO_STATUS_BLOCK io{};
    FILE_INTERNAL_INFORMATION info{};
    const NTSTATUS status =
        NtQueryInformationFile(file, &io, &info, sizeof info, FileInternalInformation);
    if (status < 0) return RtlNtStatusToDosError(status);
    id = std::uint64_t(info.IndexNumber.QuadPart);
    return 0;
}

bool IsDotOrDotDot(const WCHAR* name, std::size_t units) {
    return (units == 1 && name[0] == L'.') || (units == 2 && name[0] == L'.' && name[1] == L'.');
}

class Win32FolderLister final : public FolderLister {
  public:
    Win32FolderLister() : storage_(new std::uint64_t[kBufferBytes / 8]) {}

    std::uint32_t List(const std::u16string& path, std::uint64_t expectedId, FolderContents& out,
                       FolderVolume volume) override {
        out.clear();
        const std::u16string p = LongPathForm(path);
        Handle folder(CreateFileW(W(p), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                                  nullptr, OPEN_EXISTING, kOpenFlags, nullptr));
        if (folder.get() == INVALID_HANDLE_VALUE) return GetLastError();
        const DWORD identified = volume == FolderVolume::Read
                                     ? Identify(folder.get(), out.volume, out.id)
                                     : IdentifyFile(folder.get(), out.id);
        if (identified != 0) return identified;
        if (expectedId != 0 && out.id != expectedId) return kErrorFolderReplaced;

        auto* buffer = reinterpret_cast<std::uint8_t*>(storage_.get());
        for (;;) {
            if (!GetFileInformationByHandleEx(folder.get(), FileIdBothDirectoryInfo, buffer,
                                              kBufferBytes)) {
                const DWORD error = GetLastError();
                return error == ERROR_NO_MORE_FILES ? 0 : error;
            }
            // Records are 8-byte aligned and chained by NextEntryOffset; nothing past the buffer
            // is ever read, whatever the chain says.
            std::size_t off = 0;
            for (;;) {
                if (off > kBufferBytes || kNameOffset > kBufferBytes - off) break;
                const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + off);
                const std::size_t nameBytes = info->FileNameLength;
                if (nameBytes > kBufferBytes - off - kNameOffset) break;
                const std::size_t units = nameBytes / 2;
                if (!IsDotOrDotDot(info->FileName, units)) {
                    // A reparse point has no extended attributes: the field holds its tag.
                    const std::uint32_t tag =
                        (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info->EaSize : 0;
                    out.add(std::u16string_view(
                                reinterpret_cast<const char16_t*>(info->FileName), units),
                            std::uint64_t(info->FileId.QuadPart), info->FileAttributes, tag);
                }
                if (info->NextEntryOffset == 0) break;
                off += info->NextEntryOffset;
            }
        }
    }

    std::uint32_t FolderId(const std::u16string& path, std::uint64_t& id) override {
        id = 0;
        const std::u16string p = LongPathForm(path);
        Handle folder(CreateFileW(W(p), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  kOpenFlags, nullptr));
        if (folder.get() == INVALID_HANDLE_VALUE) return GetLastError();
        std::uint64_t volume = 0;
        return Identify(folder.get(), volume, id);
    }

  private:
    std::unique_ptr<std::uint64_t[]> storage_; // aligned for the records' 64-bit fields
};

} // namespace

std::unique_ptr<FolderLister> SystemFolderLister() {
    return std::make_unique<Win32FolderLister>();
}

} // namespace platform
