// The folder walk: every entry under a drive's root, read folder by folder, for drives whose change
// journal cannot be read (a user without administrator rights, FAT, exFAT or ReFS, Wine).
//
// It delivers what the change-journal scan delivers, one entry per name found (name, reference
// number, parent reference number, folder or not), through the same two forms. The drive's root
// itself is not delivered: its number is only its children's parent number, which no delivered
// folder carries, so paths rebuild from the root as they do after a scan.
//
// Reference numbers are the file system's ids, so on NTFS a walked index holds the numbers a scan
// would. Where an id cannot tell folders apart, the walk assigns a number of its own (see
// scan/assigned_reference.h): for any entry whose id is 0 or carries the assigned tag, and for a
// folder whose id an earlier folder of the same walk (or the root) already has. The first folder
// met with an id keeps it; the children of a renumbered folder take its new number as their parent
// number. A file keeps a repeated id: the names of a file with several names (hard links) are each
// delivered, in their folders, with the file's one id.
//
// The walk always ends, and reads each folder as the one its parent listed. Every path it opens is
// in the exact form ("\\?\X:\..."), so a folder named "x." or "x " is read as itself and not as its
// sibling "x", which Windows' path rules would otherwise open in its place. Every folder is opened
// without following a link, and must have the id its parent listed: a folder replaced by a junction
// or by another folder between the two listings is not followed but skipped. A reparse-point
// folder is entered only when its tag is known and not a name surrogate (a cloud placeholder, whose
// contents are this folder's); junctions, symbolic links and mount points carry the surrogate bit,
// and a folder whose tag could not be read is taken for a link too: they are delivered, never
// entered. No folder (volume and id) is entered twice. Folders wait on an explicit stack, so depth
// costs no call stack.
//
// On drives where it is faster (platform/folder_reads.h) several folders are read at once, by
// readers that go down the tree ahead of the walk (scan/folder_reads_ahead.h); the walk still takes
// each folder's listing in its own order, so what it delivers, in what order and with what
// numbers, is what reading one folder at a time delivers. A folder's volume is read only for the
// root and for folders behind a reparse point the walk enters: a plain folder is on its parent's.
//
// One folder that cannot be read (access refused, gone meanwhile, an offline cloud file, a bad
// sector, its path longer than the system takes) is delivered, its contents are skipped and
// counted, and the walk goes on; one that fails partway keeps what was read. But after any failed
// listing the walk makes sure the drive's root can still be opened and is still the folder it began
// on: when it is not, or when the failure itself says the drive is gone (invalid drive, not ready,
// wrong or no disk, device removed or not connected, volume dismounted, network name deleted or an
// unexpected network error), the walk is cut off, since the rest of the tree is out of reach and
// what was read is not the drive. The root's own listing failing after some entries follows the
// same rules.
//
// Result: false when the root itself cannot be read (nothing is delivered then; `rootError` says
// why) or when the walk was cut off (`cutOffError` says why; the list form empties both lists,
// the callback form has delivered what was read before); true otherwise, however many single
// folders were skipped. An exception from the callback, or from running out of memory, reaches the
// caller with what was delivered before it.
//
// Not verified here: real cloud placeholders (no cloud-files provider runs under Wine or on this
// machine), so entering them rests on their documented tags; under Wine a Unix symbolic link is
// listed as a reparse point whose tag reads 0, so it is never entered.
#pragma once

#include "scan/file_info.h"
#include "scan/tfileinfos1.h"

#include <cstdint>
#include <string>

struct FolderWalkReport {
    std::uint32_t rootError = 0;   // the system's error code when the root could not be read
    std::uint32_t cutOffError = 0; // not 0: the walk was cut off midway, by this error
    std::uint64_t entries = 0;         // delivered
    std::uint64_t foldersRead = 0;     // listed, the root included
    std::uint64_t foldersSkipped = 0;  // delivered, but their contents could not be read in full
    std::uint64_t linksNotEntered = 0; // reparse-point folders that lead elsewhere, or may
    std::uint64_t foldersEnteredBefore = 0; // reached again (same volume and id), not re-entered
    std::uint64_t assignedNumbers = 0; // entries numbered by the walk
};

// Empties both lists, then appends every folder to `dirs` and every other entry to `files`; a walk
// that fails leaves both empty.
bool FolderWalkFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs,
                     FolderWalkReport* report = nullptr);

// Hands every entry to `callback`, one at a time; touches no list. With a null callback the whole
// tree is still walked and nothing is delivered.
bool FolderWalkFilesCallback(char16_t driveLetter, TFileInfoCallback callback,
                             FolderWalkReport* report = nullptr);

// The same two walks from any folder: `root` is a Windows-form path with a final "\" ("X:\" for a
// drive). The drive forms are these with "X:\".
bool FolderWalkTree(const std::u16string& root, Tfileinfos1& files, Tfileinfos1& dirs,
                    FolderWalkReport* report = nullptr);
bool FolderWalkTreeCallback(const std::u16string& root, TFileInfoCallback callback,
                            FolderWalkReport* report = nullptr);
