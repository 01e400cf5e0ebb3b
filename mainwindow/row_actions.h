// What the result list's row actions and the maker's links do, apart from the controls: which
// element a row stands for, which drive letter its path takes, and what is shown or opened.
#pragma once

#include "mainwindow/path_step.h"
#include "scan/tfileinfos1.h"

class SearchState;

#include <cstdint>
#include <optional>
#include <string>

// The maker's home page, opened from the banner and from the status bar.
extern const char16_t kMakerHomePage[];

// What a row action reads from the window at the moment it runs.
class RowActionView {
  public:
    virtual ~RowActionView() = default;
    // The selected row, or a negative number when none is.
    virtual long SelectedRow() = 0;
    virtual std::u16string DriveText() = 0;
    virtual void SetStatusText(int panel, const std::u16string& text) = 0;
};

struct RowPaths {
    std::u16string folder; // the folder that holds the entry, ending in "\"
    std::u16string full;   // folder followed by the entry's own name
};

// The paths behind row `selected`: element `selected` of `results`, its folder rebuilt over `dirs`
// on the drive letter that `driveText` begins with (which may differ from the indexed drive).
// Nothing when no row is selected, when `results` has no element there (the rows of an earlier
// search still shown while a run has emptied the list), or when `driveText` is empty: without a
// letter there is no path to build, so the action does nothing rather than guess one.
std::optional<RowPaths> PathsOfRow(long selected, const std::u16string& driveText,
                                   const Tfileinfos1& results, const Tfileinfos1& dirs);

// The first name on the way to element `k` of `results` that cannot be one step of a path: the
// names of the folders of its chain in `dirs` (as BuildFolderPath follows it), then, when
// `ownName`, the element's own name. NameFault::None when every one can.
NameFault RowNameFault(std::size_t k, const Tfileinfos1& results, const Tfileinfos1& dirs, bool ownName);

// Whether `path` names the entry whose reference number is `reference` now: its file id is that
// number. False when the path cannot be opened. A number the folder walk assigned itself
// (IsAssignedReference) names no file on disk and is taken as it is.
bool PathIsEntry(const std::u16string& path, std::uint64_t reference);

// What panel 1 says when a row action opens nothing.
std::u16string RefusedNameText(NameFault fault);
extern const char16_t kIndexOutOfDateText[];

// The row actions over the state's ResultList and DirList. Each does nothing when PathsOfRow gives
// nothing.
// The two that open something first make sure of it: every name on the path must be one path step
// (else panel 1 says why, RefusedNameText), and the path must name the entry itself, not a file
// renamed, replaced or of another drive since the index was made (else panel 1 says
// kIndexOutOfDateText). Either way nothing is opened then.
// The full path in panel 1 (a click), as VisibleName shows it.
void ShowSelectedPath(RowActionView& view, const SearchState& state);
// The shell opens the full path (double click, "打开文件").
void OpenSelectedEntry(RowActionView& view, const SearchState& state);
// The shell opens the folder path ("打开文件夹").
void OpenSelectedFolder(RowActionView& view, const SearchState& state);
// The shell opens the maker's home page (the banner, the status bar).
void OpenMakerHomePage();
