// Where a result row's entry is, as the list shows it and as the user takes it away: the folder
// column, the full path shown while the mouse rests on a row, and what Ctrl+C and "复制完整路径"
// copy. The same state as the row actions: the search state's ResultList, DirList and
// IndexedDrive, and the drive box.
#pragma once

#include "mainwindow/row_actions.h"

class SearchState;

#include <cstddef>
#include <optional>
#include <string>

// Row k's folder as the folder column shows it: BuildFolderPath over DirList for element k of
// ResultList, on the drive whose index is in memory (IndexedDrive: where the file is, whatever the
// drive box says now), every hidden character spelled out (VisibleName). A broken chain shows
// what BuildFolderPath gives. Empty when ResultList has no element k (the rows of an earlier
// search, still shown while a run rebuilds the index) or when no index is in memory (HasIndex).
// Built on each call: the list asks only for the rows it draws.
std::u16string FolderColumnText(const SearchState& state, std::size_t k);

// Row k's full path as the hover shows it: FolderColumnText followed by the entry's name as
// the row shows it. Empty in the same cases.
std::u16string FullPathTipText(const SearchState& state, std::size_t k);

// True when the drive box names another drive than the one whose index is in memory: the rows
// are not of the drive the box's letter would put in front of their paths.
bool BoxNamesAnotherDrive(const std::u16string& driveText, const SearchState& state);

// What panel 1 says when the clipboard could not take the path.
extern const char16_t kClipboardRefusedText[];

// What Ctrl+C and "复制完整路径" put on the clipboard: the selected row's full path, exactly as
// it is (nothing spelled out), built as the row actions build it. Only a path that could be
// opened is given: when a name on it is not one path step, when the box names another drive than
// the index's, or when the path is not the entry's on the index's volume (CheckEntry), nothing is
// given and panel 1 says why, in the words of the row actions (RefusedNameText, kAnotherDriveText,
// RefusedEntryText). When a row action would do nothing (no row selected, no element behind the
// row, an empty drive box), nothing is given and nothing is said.
std::optional<std::u16string> PathToCopy(RowActionView& view, const SearchState& state);
