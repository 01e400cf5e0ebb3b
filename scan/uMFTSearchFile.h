// The change-journal scan: every entry of an NTFS volume, read through FSCTL_ENUM_USN_DATA.
//
// Both scans open "\\.\X:", require a recognised partition of type 7, create the volume's change
// journal (or keep the one it has), query it, and then enumerate the master file table one
// 512,000-byte buffer at a time until an enumeration call fails.
//
// Result: false when the volume cannot be opened, the partition test fails, or the journal cannot
// be created or queried; true once the enumeration was reached, however far it got. The volume
// handle is closed on every way out, an exception included. An exception from the callback, or
// from running out of memory, reaches the caller with what was delivered before it.
#pragma once

#include "scan/file_info.h"
#include "scan/tfileinfos1.h"

// Empties both lists, then appends every folder to `dirs` and every other entry to `files`, in the
// order the volume enumerates them.
bool MFTEnumFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs);

// Hands every entry to `callback`, one at a time, in enumeration order; touches no list. With a
// null callback the whole volume is still read and nothing is delivered.
bool MFTEnumFilesCallback(char16_t driveLetter, TFileInfoCallback callback);
