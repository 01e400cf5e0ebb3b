// The changes a folder reconcile found (scan/folder_reconcile.h), applied to the index in memory
// through the index editor (search/index_changes.h), so that the folder-number map stays in step.
#pragma once

#include "scan/folder_reconcile.h"
#include "scan/tfileinfos1.h"

#include <cstddef>
#include <vector>

struct FolderChangesApplied {
    std::size_t applied = 0;   // entries added, removed, renamed or moved
    bool namesChanged = false; // the last search must run again
};

// Applies `changes` in their order: Add as a name of its reference (the reference's other names
// stay), Remove as that one name, RemoveTree as the folder with everything under it, Rename as the
// entry renamed or moved in place. A change that finds nothing to do (its entry already there, or
// already gone) changes nothing, so a batch applied twice leaves what one left. Removed elements
// are compacted away as the journal's changes are (search/index_changes.h).
FolderChangesApplied ApplyFolderChanges(const std::vector<FolderChange>& changes, Tfileinfos1& files,
                                        Tfileinfos1& dirs);
