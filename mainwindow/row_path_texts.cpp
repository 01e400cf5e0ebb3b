#include "mainwindow/row_path_texts.h"

#include "mainwindow/path_step.h"
#include "mainwindow/shared_state.h"
#include "search/build_folder_path.h"

const char16_t kClipboardRefusedText[] = u"无法写入剪贴板，未复制";

namespace {
constexpr char16_t kNoIndex = u'A';

char16_t UpperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}
} // namespace

std::u16string FolderColumnText(std::size_t k) {
    if (k >= ResultList.size() || IndexedDrive == kNoIndex) return u"";
    return VisibleName(BuildFolderPath(IndexedDrive, DirList, ResultList.parentFileReferenceNumber(k)));
}

std::u16string FullPathTipText(std::size_t k) {
    std::u16string text = FolderColumnText(k);
    if (!text.empty()) text += VisibleName(ResultList.name(k));
    return text;
}

bool BoxNamesAnotherDrive(const std::u16string& driveText) {
    // Drive letters name the same drive in either case.
    return driveText.empty() || UpperAscii(driveText[0]) != UpperAscii(IndexedDrive);
}

std::optional<std::u16string> PathToCopy(RowActionView& view) {
    const long selected = view.SelectedRow();
    if (selected < 0 || std::size_t(selected) >= ResultList.size()) return std::nullopt;
    const std::u16string driveText = view.DriveText();
    const auto paths = PathsOfRow(selected, driveText, ResultList, DirList);
    if (!paths) return std::nullopt;
    const std::size_t k = std::size_t(selected);
    if (const NameFault fault = RowNameFault(k, ResultList, DirList, true); fault != NameFault::None) {
        view.SetStatusText(1, RefusedNameText(fault));
        return std::nullopt;
    }
    // A path of the box's drive over the folders of another names some other file, or none; and a
    // path the disk no longer gives to the entry is not the entry's either.
    if (BoxNamesAnotherDrive(driveText) || !PathIsEntry(paths->full, ResultList.fileReferenceNumber(k))) {
        view.SetStatusText(1, kIndexOutOfDateText);
        return std::nullopt;
    }
    return paths->full;
}
