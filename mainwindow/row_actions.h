// What the result list's row actions and the maker's links do, apart from the controls: which
// element a row stands for, which drive letter its path takes, and what is shown or opened.
#pragma once

#include "scan/tfileinfos1.h"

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

// The row actions over ResultList and DirList. Each does nothing when PathsOfRow gives nothing.
void ShowSelectedPath(RowActionView& view);   // the full path in panel 1 (a click)
void OpenSelectedEntry(RowActionView& view);  // the shell opens the full path (double click, "打开文件")
void OpenSelectedFolder(RowActionView& view); // the shell opens the folder path ("打开文件夹")
// The shell opens the maker's home page (the banner, the status bar).
void OpenMakerHomePage();
