#include "mainwindow/row_actions.h"

#include "mainwindow/shared_state.h"
#include "search/build_folder_path.h"
#include "syshelpers/shell_open.h"

const char16_t kMakerHomePage[] = u"https://qlxq.example/";

std::optional<RowPaths> PathsOfRow(long selected, const std::u16string& driveText,
                                   const Tfileinfos1& results, const Tfileinfos1& dirs) {
    if (selected < 0 || std::size_t(selected) >= results.size() || driveText.empty())
        return std::nullopt;
    const std::size_t k = std::size_t(selected);
    RowPaths paths;
    paths.folder = BuildFolderPath(driveText[0], dirs, results.parentFileReferenceNumber(k));
    paths.full = paths.folder;
    results.name(k).appendTo(paths.full);
    return paths;
}

namespace {
std::optional<RowPaths> SelectedPaths(RowActionView& view) {
    const long selected = view.SelectedRow();
    // Nothing else is read for a row that has no element behind it.
    if (selected < 0 || std::size_t(selected) >= ResultList.size()) return std::nullopt;
    return PathsOfRow(selected, view.DriveText(), ResultList, DirList);
}
} // namespace

void ShowSelectedPath(RowActionView& view) {
    if (const auto paths = SelectedPaths(view)) view.SetStatusText(1, paths->full);
}

void OpenSelectedEntry(RowActionView& view) {
    // A failure to open is the shell's to show; the program adds no message of its own.
    if (const auto paths = SelectedPaths(view)) ShellOpen(paths->full, u"");
}

void OpenSelectedFolder(RowActionView& view) {
    if (const auto paths = SelectedPaths(view)) ShellOpen(paths->folder, u"");
}

void OpenMakerHomePage() {
    ShellOpen(kMakerHomePage, u"");
}
