/*
 * Replays folder changes on the file and folder lists through one index editor, then compacts a
 * list that has gathered enough removed elements.
 */
#include "search/folder_changes_apply.h"

#include "search/index_changes.h"

FolderChangesApplied ApplyFolderChanges(const std::vector<FolderChange>& changes, Tfileinfos1& files,
                                        Tfileinfos1& dirs) {
    // Named up front, the files' entries are found in one pass over the list; a reference left out
    // would cost a pass of its own.
    std::vector<std::uint64_t> fileReferences;
    for (const FolderChange& c : changes)
        if (!c.folder) fileReferences.push_back(c.reference);
    FolderChangesApplied result;
    {
        IndexEditor editor(files, dirs, fileReferences);
        for (const FolderChange& c : changes) {
            switch (c.kind) {
            case FolderChange::Kind::Add:
                editor.AddName(c.reference, c.parent, c.name, c.folder);
                break;
            case FolderChange::Kind::Remove:
                editor.RemoveName(c.reference, c.oldParent, c.oldName, c.folder);
                break;
            case FolderChange::Kind::RemoveTree:
                editor.RemoveFolderTree(c.reference);
                break;
            case FolderChange::Kind::Rename:
                editor.Rename(c.reference, c.oldParent, c.oldName, c.parent, c.name, c.folder);
                break;
            }
        }
        result.applied = editor.changes();
        result.namesChanged = editor.namesChanged();
    }
    // The editor is gone by now: its end marks the map current, and compacting before that would
    // pass off old element indices as valid.
    const JournalApplyOptions thresholds;
    for (Tfileinfos1* list : {&files, &dirs}) {
        const std::size_t removed = list->removedCount();
        if (removed >= thresholds.compactMinimum && removed > double(list->size()) * thresholds.compactShare)
            list->compact();
    }
    return result;
}
