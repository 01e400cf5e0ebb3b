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
// The walk always ends. Reparse points (junctions, symbolic links, mount points) are delivered but
// never entered, so each folder is entered once, from the one folder that lists it. Folders wait
// on an explicit stack, so depth costs no call stack. A folder that cannot be read (access
// refused, gone meanwhile, its path longer than the system takes) is delivered, its contents are
// skipped and counted, and the walk goes on; one that fails partway keeps what was read.
//
// Result: false when the root itself cannot be read (nothing is delivered then, and the report
// says why); true otherwise, however many folders were skipped. An exception from the callback, or
// from running out of memory, reaches the caller with what was delivered before it.
#pragma once

#include "scan/file_info.h"
#include "scan/tfileinfos1.h"

#include <cstdint>
#include <string>

struct FolderWalkReport {
    std::uint32_t rootError = 0;       // the system's error code when the root could not be read
    std::uint64_t entries = 0;         // delivered
    std::uint64_t foldersRead = 0;     // listed, the root included
    std::uint64_t foldersSkipped = 0;  // delivered, but their contents could not be read in full
    std::uint64_t linksNotEntered = 0; // folders that are reparse points
    std::uint64_t assignedNumbers = 0; // entries numbered by the walk
};

// Empties both lists, then appends every folder to `dirs` and every other entry to `files`.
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
