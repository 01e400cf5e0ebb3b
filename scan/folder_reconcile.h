// Bringing a walked index up to date with folders that a watch said changed: each folder is listed
// again and its entries compared with the index's, and what differs becomes a list of changes for
// the code that edits the lists to apply (search/folder_changes_apply.h). Nothing here changes
// the lists, so the comparison can be made and thrown away, and applying is one step.
//
// How a folder is compared. The index's entries whose parent number is the folder's (files and
// folders) are paired with the listed entries: first by kind and exact name (whatever the numbers:
// a number the walk assigned names no file, and on FAT a name's id moves about), then what is left
// by kind and id. A pair by name whose index number is the file system's and differs from the
// listed id is another entry under the same name: the old one goes and the new one comes. Across
// all folders of a batch, an entry gone from one folder and a listed one with its id and kind in
// another is one entry moved. What stays unpaired is gone (a folder with everything under it) or
// new (a new folder is walked, FolderWalkTreeCallback from that folder). A new entry whose id the
// index carries in a folder outside the batch brings that folder into the batch, so that a move
// from there is seen as one. A folder renamed or moved is listed too: on FAT an id can be a reused
// slot of another folder, and its contents tell.
//
// A path the watch gave is found in the index name by name from the root: by exact name, then by
// name in another case, then by the id the lister gives for the path (an 8.3 name opens the same
// folder). A path that ends before the index does (a new folder, a file, a name gone) is the change
// of the deepest folder found. A part that cannot be found at all and may be an 8.3 name (it holds
// "~") makes that deepest folder compared with its whole tree, folder by folder. A folder that
// cannot be listed because it is gone is replaced by the folder holding it.
//
// Numbers, and keeping them consistent. Entries are numbered as the walk numbers them
// (scan/folder_walk.h): by the file system's id, except where the id cannot tell folders apart, where
// the walk assigns a number of its own (scan/assigned_reference.h). A reconcile keeps that rule over
// the whole index, not only over what it walks:
//   - an entry found again keeps the number the index gave it, assigned or not;
//   - a new file keeps its id (a file's id may repeat: hard links), unless the id is 0 or carries
//     the assigned tag, when it gets a number assigned past every assigned number the index holds;
//   - a new folder, and every folder of a new folder's walk, keeps its id unless that is 0 or
//     tagged (then a fresh assigned number) or another folder of the index that stays carries it:
//     two live folders with one id are a collision that a walk from the root would have numbered
//     differently, and which folder is which cannot be told from here, so the result asks for a
//     rebuild;
//   - the walk of a new folder numbers its own entries from 1: its assigned numbers are replaced by
//     fresh ones, and its entries' parent numbers follow.
// So the numbers of a reconciled index are what a walk would give, assigned numbers aside, which
// are unique but not the ones a walk would count.
//
// Anything that does not fit gives needsRebuild, and no changes: a root that cannot be listed (the
// drive gone), a folder that cannot be listed for another reason than being gone, a folder of the
// index whose holder the index does not know, a folder id collision, or a batch that keeps growing.
#pragma once

#include "scan/tfileinfos1.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FolderChange {
    enum class Kind {
        Add,        // (reference, parent, name) becomes an entry; the other names of the reference stay
        Remove,     // the entry (reference, oldParent, oldName) goes
        RemoveTree, // the folder `reference` goes, with everything under it
        Rename,     // the entry (reference, oldParent, oldName) is now (parent, name)
    };
    Kind kind = Kind::Add;
    bool folder = false;
    std::uint64_t reference = 0;
    std::uint64_t parent = 0;
    std::u16string name;
    std::uint64_t oldParent = 0;
    std::u16string oldName;

    friend bool operator==(const FolderChange&, const FolderChange&) = default;
};

struct FolderReconcileResult {
    // In the order to apply them: renames and moves, then removals, then additions (a folder added
    // before its contents).
    std::vector<FolderChange> changes;
    bool needsRebuild = false;
    std::uint32_t error = 0;     // with needsRebuild, the system's code when a listing failed
    std::u16string where;        // with needsRebuild, the path that did not fit
    std::size_t foldersListed = 0;
    std::size_t foldersWalked = 0; // new folders walked
};

// Compares the folders `changed` (Windows form, final "\", under `root`; others are ignored) with
// the index (`files`, `dirs`), whose root folder carries `rootNumber` (the parent number of the
// root's entries). Reads the lists only.
FolderReconcileResult ReconcileFolders(const std::u16string& root, std::uint64_t rootNumber,
                                       const std::vector<std::u16string>& changed, const Tfileinfos1& files,
                                       const Tfileinfos1& dirs);

// The same for one folder whose number in the index is known: `folderNumber` is `rootNumber` for
// the root, or the number of one folder of `dirs`. A number the index does not hold gives
// needsRebuild.
FolderReconcileResult ReconcileFolder(const std::u16string& root, std::uint64_t rootNumber,
                                      const std::u16string& folder, std::uint64_t folderNumber,
                                      const Tfileinfos1& files, const Tfileinfos1& dirs);

// The number a walk gave the root of a walked index: the parent number that its folder list's
// entries carry and that no folder of it has. Falls back to the id the lister gives for `root`
// when the index has no folder at all. False when it cannot be told (no entry, or several
// candidates: an index with entries kept from a gone folder).
bool IndexRootNumber(const std::u16string& root, const Tfileinfos1& files, const Tfileinfos1& dirs,
                     std::uint64_t& rootNumber);
