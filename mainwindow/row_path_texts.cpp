#include "mainwindow/row_path_texts.h"

#include "mainwindow/path_step.h"
#include "mainwindow/search_state.h"
#include "search/build_folder_path.h"

const char16_t kClipboardRefusedText[] = u"无法写入剪贴板，未复制";

namespace {
char16_t UpperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}
} // namespace

std::u16string FolderColumnText(const SearchState& state, std::size_t k) {
    if (k >= state.ResultList.size() || !state.HasIndex()) return u"";
    return VisibleName(
        BuildFolderPath(state.IndexedDrive, state.DirList, state.ResultList.parentFileReferenceNumber(k)));
}

std::u16string FullPathTipText(const SearchState& state, std::size_t k) {
    std::u16string text = FolderColumnText(state, k);
    if (!text.empty()) text += VisibleName(state.ResultList.name(k));
    return text;
}

bool BoxNamesAnotherDrive(const std::u16string& driveText, const SearchState& state) {
    // Drive letters name the same drive in either case.
    return driveText.empty() || UpperAscii(driveText[0]) != UpperAscii(state.IndexedDrive);
}

std::optional<std::u16string> PathToCopy(RowActionView& view, const SearchState& state) {
    const long selected = view.SelectedRow();
    if (selected < 0 || std::size_t(selected) >= state.ResultList.size()) return std::nullopt;
    const std::u16string driveText = view.DriveText();
    const auto paths = PathsOfRow(selected, driveText, state.ResultList, state.DirList);
    if (!paths) return std::nullopt;
    const std::size_t k = std::size_t(selected);
    if (const NameFault fault = RowNameFault(k, state.ResultList, state.DirList, true); fault != NameFault::None) {
        view.SetStatusText(1, RefusedNameText(fault));
        return std::nullopt;
    }
    // A path of the box's drive over the folders of another names some other file, or none; and a
    // path the disk no longer gives to the entry is not the entry's either.
    if (BoxNamesAnotherDrive(driveText, state)) {
        view.SetStatusText(1, kAnotherDriveText);
        return std::nullopt;
    }
    const CheckedEntry entry = CheckEntry(paths->full, state.ResultList.fileReferenceNumber(k), state.origin);
    if (entry.check != EntryCheck::Same) {
        view.SetStatusText(1, RefusedEntryText(entry));
        return std::nullopt;
    }
    return paths->full;
}
