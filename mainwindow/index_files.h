// The index files of a drive: "<letter>f.db" holds the file list, "<letter>p.db" the folder list,
// both in the executable's folder, each a headerless run of 72-byte TIndexRecord records in list
// order (mainwindow/index_record.h).
//
// A save never leaves a cut-short index behind: it writes a temporary file of its own beside the
// index file ("<name>.<process>-<n>.tmp", created new and shared for reading only) and replaces
// the index file with it in one step once the last record is written, flushed to the disk and the
// file closed. A failed save leaves the earlier index file as it was and removes its temporary
// file, so two saves of the same file never mix their records either. A process that ends during a
// save leaves its temporary file behind; the next start removes it.
//
// Every failing file step raises EInOutError with the system's code of the failing call; a read
// that returns less than a whole record raises 100, a write that writes less 101.
#pragma once

#include "mainwindow/index_record.h"
#include "scan/index_origin.h"
#include "scan/tfileinfos1.h"

class SearchState;

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// Files: "<letter>f.db"; Folders: "<letter>p.db"; Position: "<letter>s.db", the small file that
// says how the pair beside it was built and binds the two (mainwindow/index_position.h).
enum class IndexKind { Files, Folders, Position };

// The executable's folder: `modulePath` up to and including its last "\" or ":"; empty when it
// has neither.
std::u16string ExecutableFolder(std::u16string_view modulePath);
// folder + letter + "f.db", "p.db" or "s.db". The letter is used as it is, its case included.
std::u16string IndexFilePath(std::u16string_view folder, char16_t drive, IndexKind kind);
// True when `path` names an existing file (a folder of that name does not count).
bool IndexFileExists(const std::u16string& path);

// Writes `list` to the index file at `path` with names in `codePage`. A list of more than
// `maxRecords` records (a file of 4 GiB or more) is refused with I/O error 223 before anything is
// written. On any failure the file at `path` is as it was.
void SaveIndexFile(const std::u16string& path, const Tfileinfos1& list, std::uint32_t codePage,
                   std::uint64_t maxRecords = kMaxIndexRecords);

// Loads the index file at `path` into `list`, names read in `codePage`: N whole records (a rest of
// 1 to 71 bytes is ignored), in file order. A record's length byte above 50 counts as 50. The
// file's position and size are taken afresh before every block of records: a file that shrinks
// while it is read ends the load early without an error, and one that grows is read no further
// than N records.
//   - A failure to open the file or take its size (or a file of 4 GiB or more, I/O error 223)
//     leaves `list` as it was.
//   - A failure after that leaves `list` with length N: the records read so far, then what `list`
//     held at the later positions before, then empty entries where it was shorter. A load that
//     ends early because the file shrank leaves the same shape, without an error.
void LoadIndexFile(const std::u16string& path, Tfileinfos1& list, std::uint32_t codePage);

// What a load found.
enum class IndexLoad {
    Missing,    // no pair of index files: nothing was opened or changed
    Loaded,     // both files are in the lists
    Incomplete, // the position file binds another pair: the files were not saved together
};

// Saves `fileList` and `dirList` as the index of `drive` in `folder` (ending in "\"), with the
// position file that says how they were built (`origin`) and binds the two. All three temporary
// files are written (files, folders, position) before any index file is replaced, and then "f.db",
// "p.db" and "s.db" are replaced one right after the other. A list too large for an index file is
// refused before anything is written; a failure while writing leaves the three files as they were,
// as does a failure to replace "f.db". A failure to replace "p.db" or "s.db" leaves the earlier
// position file beside a pair it does not bind, which a load then refuses as incomplete. Raises
// EInOutError; the lists never change. A list that still holds removed entries is written as if
// compacted, from a compacted copy: savedt compacts in place instead, which costs no copy.
void SaveIndex(const std::u16string& folder, char16_t drive, const Tfileinfos1& fileList,
               const Tfileinfos1& dirList, const IndexOrigin& origin);

// Loads the index of `drive` in `folder` into `fileList` and `dirList`.
//   - Missing, with nothing opened or changed, when either index file does not exist ("f.db" is
//     tested first).
//   - Without a position file, or with one that is not ours (another magic, version or drive
//     letter, a damaged one), the pair loads as it is and `origin` is unknown.
//   - With one of ours, each file must have the length and checksum it binds: when one does not,
//     the lists are left empty and the result is Incomplete (a file of another length is not read
//     at all); when both do, `origin` is what it records.
// Raises EInOutError as LoadIndexFile does (a failure in "p.db" leaves `fileList` loaded), and
// for a position file that is there but cannot be read.
// `stop`, when given, is looked at before every block of records: once it is set the load leaves
// by IndexLoadStopped, and whatever the two lists and `origin` hold then is no index and is to be
// thrown away.
IndexLoad LoadIndex(const std::u16string& folder, char16_t drive, Tfileinfos1& fileList,
                    Tfileinfos1& dirList, IndexOrigin& origin,
                    const std::atomic<bool>* stop = nullptr);

// What a load asked to stop raises; no error: whoever set the flag wants nothing more from it.
struct IndexLoadStopped {};

// SaveIndex of the state's FileList, DirList and origin as the index of its IndexedDrive, in the
// executable's folder; nothing at all when IndexedDrive is 'A'. Entries removed by applied changes
// are compacted away first (CompactIndex), since a file has no room for a removed record; the
// entries, their order and the origin never change.
void savedt(SearchState& state);

// LoadIndex of the state's IndexedDrive from the executable's folder into its FileList and
// DirList, and its origin: what the position file records, or unknown. Incomplete leaves both
// lists empty and the origin unknown; the caller builds the index anew.
IndexLoad loaddt(SearchState& state);

// True when `name` is a temporary file name of a save, "<letter>f.db.<process>-<n>.tmp",
// "<letter>p.db.<process>-<n>.tmp" or "<letter>s.db.<process>-<n>.tmp" with both numbers
// decimal, as a save writes them (no leading zeros, below 2^32); `processId` is then the process
// that wrote it.
bool IsIndexTemporaryName(std::u16string_view name, std::uint32_t& processId);

// Removes from `folder` (ending in "\") the temporary files of saves whose process no longer
// runs and that were last written more than an hour ago, which a process that ended during a save
// left behind. Nothing else is touched: no other name, no file of a running process (another copy
// of the program may be saving), no file written within the hour (the process id may be another
// machine's, saving into a shared folder), nothing in a subfolder. Files that cannot be removed
// stay, without an error. Returns how many were removed.
std::size_t RemoveStaleIndexTemporaries(const std::u16string& folder);
// The same in the executable's folder, where the index files live; run once at start.
void RemoveStaleIndexTemporaries();
