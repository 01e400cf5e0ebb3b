// What the result list's row actions and the maker's links do, apart from the controls: which
// element a row stands for, which drive letter its path takes, and what is shown or opened.
#pragma once

#include "mainwindow/path_step.h"
#include "platform/file_identity.h"
#include "scan/index_origin.h"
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

// What the disk says of a row's path against the index it came from.
enum class EntryCheck {
    Same,         // the path names the entry itself, on the volume the index was built from
    OutOfDate,    // nothing is there now (2, 3), or another entry under that name
    AnotherDrive, // the path lies on another volume than the index was built from
    DriveUnknown, // the index does not know its volume, so no path can be said to be its entry's
    Unreadable,   // the path could not be opened or read for another reason (`error`)
};

struct CheckedEntry {
    EntryCheck check = EntryCheck::Unreadable;
    std::uint32_t error = 0;   // the system's error, for Unreadable and OutOfDate when gone
    platform::FileHold hold;   // Same: the entry held open (HoldFileIdentity) until this goes
};

// Whether `path` names the entry whose reference number is `reference` in an index built from the
// volume that `origin` names (volumeSerial, when volumeSerialKnown). The path is opened in its
// exact form and held; the volume is compared before anything else, then the file id, except for
// a number the folder walk assigned itself (IsAssignedReference), which names no file on disk and
// is taken as it is once the volume is the index's.
CheckedEntry CheckEntry(const std::u16string& path, std::uint64_t reference, const IndexOrigin& origin);

// What panel 1 says when a row action opens nothing.
std::u16string RefusedNameText(NameFault fault);
extern const char16_t kIndexOutOfDateText[];
extern const char16_t kAnotherDriveText[];
extern const char16_t kDriveUnknownText[];
// An entry that could not be read, with the system's error.
std::u16string UnreadableEntryText(std::uint32_t error);
// What panel 1 says when CheckEntry found the path not to be the entry's: one of the texts above;
// empty for EntryCheck::Same.
std::u16string RefusedEntryText(const CheckedEntry& entry);
// An elevated program whose request the desktop shell did not take (OpenRoute::Refused, or its
// refusal): nothing was opened with administrator rights.
extern const char16_t kElevatedNotOpenedText[];

// The row actions over the state's ResultList and DirList. Each does nothing when PathsOfRow gives
// nothing.
// The two that open something first make sure of it: every name on the path must be one path step
// (else panel 1 says why, RefusedNameText), and the path must name the entry itself on the drive
// the index was built from (the state's origin), not a file renamed, replaced or of another drive
// since (CheckEntry; else panel 1 says kIndexOutOfDateText, kAnotherDriveText, kDriveUnknownText
// or UnreadableEntryText). Either way nothing is opened then. The entry stays held until the
// shell has been handed the request. When the program runs elevated and the desktop shell does
// not take the request, nothing is opened and panel 1 says kElevatedNotOpenedText; any other
// failure to open is the shell's to show.
// The full path in panel 1 (a click), as VisibleName shows it.
void ShowSelectedPath(RowActionView& view, const SearchState& state);
// The shell opens the full path (double click, "打开文件").
void OpenSelectedEntry(RowActionView& view, const SearchState& state);
// The shell opens the folder path ("打开文件夹").
void OpenSelectedFolder(RowActionView& view, const SearchState& state);
// The shell opens the maker's home page (the banner, the status bar), by the same route, with
// kElevatedNotOpenedText in panel 1 when it is refused.
void OpenMakerHomePage(RowActionView& view);
