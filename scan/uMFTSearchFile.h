// The change-journal scan: every entry of an NTFS volume, read through FSCTL_ENUM_USN_DATA.
//
// Both scans open "\\.\X:", require a recognised partition of type 7, create the volume's change
// journal (or keep the one it has), query it, and then enumerate the master file table one
// 512,000-byte buffer at a time until the system reports that the table is done.
//
// Result: true only for a scan that read the whole table, that is whose enumeration ended with
// ERROR_HANDLE_EOF (even on its first call). False when the volume cannot be opened, the partition
// test fails, or the journal cannot be created or queried; and false for a scan cut short: an
// enumeration call that fails with any other code (a device error, a volume dismounted during the
// scan, no resources), a buffer too short to hold its 8-byte header, or a buffer whose header does
// not move the start forward (which would have the scan read the same records for ever). A scan cut
// short has delivered the entries of the buffers before, and none of the buffer that ended it. The
// volume handle is closed on every way out, an exception included. An exception from the callback,
// or from running out of memory, reaches the caller with what was delivered before it.
#pragma once

#include "scan/file_info.h"
#include "scan/tfileinfos1.h"

#include <cstdint>

// Where the volume's change journal stood when the scan began to read the table, from the query
// made before the first enumeration call: replaying the journal from `startUsn` brings the scanned
// index up to date, changes made during the scan included. Filled once the query succeeded (`known`
// stays false when its reply was too short to hold these fields); valid when the scan returns true.
struct ScanJournalPosition {
    bool known = false;
    std::uint64_t journalId = 0;
    std::int64_t firstUsn = 0;
    std::int64_t startUsn = 0; // the journal's NextUsn before the enumeration
};

// Empties both lists, then appends every folder to `dirs` and every other entry to `files`, in the
// order the volume enumerates them.
bool MFTEnumFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs);

// Hands every entry to `callback`, one at a time, in enumeration order; touches no list. With a
// null callback the whole volume is still read and nothing is delivered.
bool MFTEnumFilesCallback(char16_t driveLetter, TFileInfoCallback callback);

// The same two scans, also reporting where the journal stood (`position` may be null).
bool MFTEnumFiles(char16_t driveLetter, Tfileinfos1& files, Tfileinfos1& dirs,
                  ScanJournalPosition* position);
bool MFTEnumFilesCallback(char16_t driveLetter, TFileInfoCallback callback,
                          ScanJournalPosition* position);
