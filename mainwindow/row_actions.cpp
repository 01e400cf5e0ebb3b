/*
 * Turns the selected result row into a path, then shows it or hands it to the shell. Selected
 * takes the row and the drive text from the view and has PathsOfRow build the folder path and the
 * full path. The two opening actions pass one of these to OpenChecked, which tests the names, then
 * the entry's identity, and only then calls ShellOpen. Refusals are reported in panel 1.
 */
#include "mainwindow/row_actions.h"

#include "mainwindow/search_state.h"
#include "platform/file_identity.h"
#include "scan/assigned_reference.h"
#include "search/build_folder_path.h"
#include "syshelpers/shell_open.h"

const char16_t kMakerHomePage[] = u"https://qlxq.example/";
const char16_t kIndexOutOfDateText[] = u"此条目的索引已过期，请新建文件索引";

std::u16string RefusedNameText(NameFault fault) {
    switch (fault) {
    case NameFault::None: return u"";
    case NameFault::Empty: return u"名称为空，不能打开";
    case NameFault::PathCharacter: return u"名称含有路径符号，不能打开";
    case NameFault::ControlCharacter: return u"名称含有控制字符，不能打开";
    case NameFault::DirectionControl: return u"名称含有文字方向控制符，不能打开";
    case NameFault::TrailingDotOrSpace: return u"名称以点或空格结尾，不能打开";
    case NameFault::DeviceName: return u"名称是系统设备名，不能打开";
    }
    return u"名称不能用作路径，不能打开";
}

std::optional<RowPaths> PathsOfRow(long selected, const std::u16string& driveText,
                                   const Tfileinfos1& results, const Tfileinfos1& dirs) {
    // The sign is tested before the cast, because a negative row would become a huge index. The
    // empty test guards driveText[0] below.
    if (selected < 0 || std::size_t(selected) >= results.size() || driveText.empty())
        return std::nullopt;
    const std::size_t k = std::size_t(selected);
    RowPaths paths;
    // Only the first character of the drive text counts. With "D:", a folder path of "D:\docs\"
    // and the name "a.txt" give "D:\docs\a.txt".
    paths.folder = BuildFolderPath(driveText[0], dirs, results.parentFileReferenceNumber(k));
    paths.full = paths.folder;
    results.name(k).appendTo(paths.full);
    return paths;
}

NameFault RowNameFault(std::size_t k, const Tfileinfos1& results, const Tfileinfos1& dirs, bool ownName) {
    // Top folder first, as the path reads.
    const FolderChain chain = WalkFolderChain(dirs, results.parentFileReferenceNumber(k));
    // The chain is stored from the entry's parent upwards, so it is read in reverse; the first
    // name refused from the top decides the answer.
    for (auto it = chain.elements.rbegin(); it != chain.elements.rend(); ++it)
        if (const NameFault fault = PathStepFault(dirs.name(*it)); fault != NameFault::None) return fault;
    return ownName ? PathStepFault(results.name(k)) : NameFault::None;
}

bool PathIsEntry(const std::u16string& path, std::uint64_t reference) {
    if (IsAssignedReference(reference)) return true;
    std::uint64_t id = 0;
    // FileIdOf returns 0 on success, so a path that cannot be read counts as a mismatch.
    return platform::FileIdOf(path, id) == 0 && id == reference;
}

namespace {
struct SelectedEntry {
    std::size_t k;
    RowPaths paths;
};

std::optional<SelectedEntry> Selected(RowActionView& view, const SearchState& state) {
    const long selected = view.SelectedRow();
    // Nothing else is read for a row that has no element behind it.
    if (selected < 0 || std::size_t(selected) >= state.ResultList.size()) return std::nullopt;
    auto paths = PathsOfRow(selected, view.DriveText(), state.ResultList, state.DirList);
    if (!paths) return std::nullopt;
    return SelectedEntry{std::size_t(selected), std::move(*paths)};
}

// Opens `path` when every name on it is a path step and it names the entry numbered `reference`;
// otherwise panel 1 says why not.
void OpenChecked(RowActionView& view, const SearchState& state, std::size_t k, bool ownName,
                 const std::u16string& path, std::uint64_t reference) {
    // Names come first: a path with a refused name is never passed to PathIsEntry, which would
    // look it up on disk.
    if (const NameFault fault = RowNameFault(k, state.ResultList, state.DirList, ownName); fault != NameFault::None) {
        view.SetStatusText(1, RefusedNameText(fault));
        return;
    }
    if (!PathIsEntry(path, reference)) {
        view.SetStatusText(1, kIndexOutOfDateText);
        return;
    }
    // A failure to open is the shell's to show; the program adds no message of its own.
    ShellOpen(path, u"");
}
} // namespace

void ShowSelectedPath(RowActionView& view, const SearchState& state) {
    if (const auto entry = Selected(view, state)) view.SetStatusText(1, VisibleName(entry->paths.full));
}

void OpenSelectedEntry(RowActionView& view, const SearchState& state) {
    if (const auto entry = Selected(view, state))
        OpenChecked(view, state, entry->k, true, entry->paths.full,
                    state.ResultList.fileReferenceNumber(entry->k));
}

void OpenSelectedFolder(RowActionView& view, const SearchState& state) {
    if (const auto entry = Selected(view, state))
        OpenChecked(view, state, entry->k, false, entry->paths.folder,
                    state.ResultList.parentFileReferenceNumber(entry->k));
}

void OpenMakerHomePage() {
    ShellOpen(kMakerHomePage, u"");
}
