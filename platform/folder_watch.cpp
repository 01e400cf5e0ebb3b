/*
 * Turns raw change notifications into the list of folders to read again, and starts the watch that
 * delivers them. ReportOfRead takes one completed read through the steps in order: the bytes are
 * parsed into records, each name is mended if asked, and the names become folder paths under the
 * root. A buffer that fails to parse gives an overflow instead of a partial list.
 * FolderNotificationBuffer lays records out so that the parser reads them back. Starting a watch
 * goes to the installed factory if there is one, else to the system.
 */
#include "platform/folder_watch.h"

#include "platform/folder_watch_calls.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

FolderWatchFactory& installed() {
    static FolderWatchFactory factory;
    return factory;
}

// Assembles the value byte by byte, so neither the alignment of `p` nor the machine's byte order
// matters. The bytes 10 01 00 00 (hex) give 0x110. The caller must have checked that four bytes
// are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
}

void AddOnce(std::vector<std::u16string>& folders, std::u16string folder) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(std::move(folder));
}

bool Usable(std::u16string_view part) {
    return !part.empty() && part != u"." && part != u"..";
}

} // namespace

std::unique_ptr<FolderWatch> StartFolderWatch(const std::u16string& root, FolderWatchCallback callback,
                                              std::uint32_t& error) {
    error = 0;
    if (installed()) return installed()(root, std::move(callback), error);
    return sys::StartSystemFolderWatch(root, std::move(callback), error);
}

FolderWatchFactory SetFolderWatchForTests(FolderWatchFactory factory) {
    return std::exchange(installed(), std::move(factory));
}

bool ParseFolderNotifications(const std::uint8_t* buffer, std::size_t bytes,
                              std::vector<FolderNotification>& out) {
    constexpr std::size_t kHeader = 12; // NextEntryOffset, Action, FileNameLength
    std::size_t offset = 0;
    if (bytes == 0) return true;
    for (;;) {
        // The first test keeps the unsigned subtraction from wrapping; the checks below rely on a
        // whole header being present.
        if (offset > bytes || bytes - offset < kHeader) return false;
        const std::uint8_t* record = buffer + offset;
        const std::uint32_t next = ReadU32(record);
        const std::uint32_t action = ReadU32(record + 4);
        const std::uint32_t nameBytes = ReadU32(record + 8);
        // Compared by subtraction, so that a huge length cannot overflow a sum. An odd length
        // cannot hold whole UTF-16 units.
        if (nameBytes % 2 != 0 || nameBytes > bytes - offset - kHeader) return false;
        // The next record must start past this one's name, so the offset always advances and the
        // loop ends. With a two-letter name, `next` is at least 12 + 4 = 16.
        if (next != 0 && (next % 4 != 0 || next < kHeader + nameBytes)) return false;
        FolderNotification n;
        n.action = action;
        n.name.resize(nameBytes / 2);
        for (std::size_t k = 0; k < n.name.size(); ++k)
            n.name[k] = char16_t(record[kHeader + 2 * k] | (record[kHeader + 2 * k + 1] << 8));
        out.push_back(std::move(n));
        if (next == 0) return true;
        // The record just added stays in `out` even when its link leads outside. A link to exactly
        // the end passes here and fails the header check on the next round.
        if (next > bytes - offset) return false;
        offset += next;
    }
}

std::vector<std::uint8_t> FolderNotificationBuffer(const std::vector<FolderNotification>& notifications) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < notifications.size(); ++i) {
        const FolderNotification& n = notifications[i];
        const std::size_t at = out.size();
        // Rounded up to a multiple of 4: a three-letter name takes 12 + 6 = 18 bytes, so 20. The
        // resize zeroes the padding.
        const std::size_t length = (12 + 2 * n.name.size() + 3) / 4 * 4;
        out.resize(at + length, 0);
        PutU32(out, at, i + 1 < notifications.size() ? std::uint32_t(length) : 0);
        PutU32(out, at + 4, n.action);
        PutU32(out, at + 8, std::uint32_t(2 * n.name.size()));
        for (std::size_t k = 0; k < n.name.size(); ++k) {
            out[at + 12 + 2 * k] = std::uint8_t(n.name[k]);
            out[at + 13 + 2 * k] = std::uint8_t(n.name[k] >> 8);
        }
    }
    return out;
}

void AddChangedFolders(const std::u16string& root, const std::vector<FolderNotification>& notifications,
                       std::vector<std::u16string>& folders) {
    for (const FolderNotification& n : notifications) {
        // Split the name into its parts; one that no system reports makes the root the change.
        std::vector<std::u16string_view> parts;
        const std::u16string_view name(n.name);
        bool usable = true;
        // A leading, doubled or final "\" yields an empty part, as does an empty name, so each of
        // these makes the name unusable.
        for (std::size_t start = 0;;) {
            const std::size_t end = name.find(u'\\', start);
            const std::u16string_view part =
                name.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
            usable = usable && Usable(part);
            parts.push_back(part);
            if (end == std::u16string_view::npos) break;
            start = end + 1;
        }
        if (!usable) {
            AddOnce(folders, root);
            continue;
        }
        std::u16string holder = root;
        // For the root "C:\" and the name "a\b", this gives "C:\a\", and the entry added below is
        // "C:\a\b\". A name with one part leaves the holder as the root itself.
        for (std::size_t k = 0; k + 1 < parts.size(); ++k) holder.append(parts[k]).push_back(u'\\');
        AddOnce(folders, holder);
        if (n.action == kFileActionRemoved || n.action == kFileActionRenamedOldName) continue;
        holder.append(parts.back()).push_back(u'\\');
        AddOnce(folders, std::move(holder));
    }
}

FolderWatchReport ReportOfRead(const std::u16string& root, const std::uint8_t* buffer, std::size_t bytes,
                               const std::function<void(FolderNotification&)>& fix) {
    FolderWatchReport report;
    std::vector<FolderNotification> notifications;
    // Records parsed before a bad one are dropped here, since the whole tree must be read again
    // anyway. `error` stays 0.
    if (bytes == 0 || !ParseFolderNotifications(buffer, bytes, notifications)) {
        report.kind = FolderWatchReport::Kind::Overflow;
        return report;
    }
    // Must come before the folders are worked out, because their paths are built from these names.
    if (fix)
        for (FolderNotification& n : notifications) fix(n);
    AddChangedFolders(root, notifications, report.folders);
    return report;
}

} // namespace platform
