// Changes applied to the index in memory (FileList and DirList, and the folder-number map behind
// paths), so that it follows the volume without being built again.
//
// An entry is (reference number, parent reference number, name); a file keeps one entry per name,
// so the names of a file with hard links are separate entries with the same reference number. A
// folder has one entry. Changes never move other elements: an entry taken out is removed in place
// (Tfileinfos1::remove), a renamed one keeps its place when its new name fits its old room, and a
// new one is appended. The removed elements are taken out for good (Tfileinfos1::compact) when
// they pass a share of the list, and before a list is saved (CompactIndex).
//
// The map of folder numbers is kept in step with every change (FolderNumberMapToEdit), and is
// built again only after a compaction, which moves elements.
#pragma once

#include "scan/journal_record.h"
#include "scan/tfileinfos1.h"
#include "search/folder_number_map.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One batch of changes to the two lists. It finds the file entries it needs in one pass over
// FileList, for the reference numbers it is given at its start (a number asked for later costs a
// pass of its own), and folders through the folder-number map. While an editor lives, nothing else
// may change the lists or ask for the map of DirList; its destructor declares the map current.
class IndexEditor {
  public:
    IndexEditor(Tfileinfos1& files, Tfileinfos1& dirs, std::span<const std::uint64_t> fileReferences);
    ~IndexEditor();
    IndexEditor(const IndexEditor&) = delete;
    IndexEditor& operator=(const IndexEditor&) = delete;

    // Makes (reference, parent, name) an entry. Nothing when that very entry is there. Otherwise,
    // when the reference has exactly one entry, that entry is updated (its parent, its name, or
    // both: a move, a rename, a case-only rename); with none it is appended; with several (the
    // names of a file with hard links) the new name is appended beside them. Returns true when the
    // lists changed.
    bool AddOrUpdate(std::uint64_t reference, std::uint64_t parent, std::u16string_view name, bool folder);
    // Makes (reference, parent, name) an entry without touching the reference's other entries:
    // a hard link added. Returns true when the lists changed.
    bool AddName(std::uint64_t reference, std::uint64_t parent, std::u16string_view name, bool folder);
    // Removes the entry (reference, parent, name): one name of a file. Nothing when it is not
    // there. Returns true when it was.
    bool RemoveName(std::uint64_t reference, std::uint64_t parent, std::u16string_view name, bool folder);
    // Removes every entry of the reference (a file or folder deleted). Returns how many.
    std::size_t RemoveAll(std::uint64_t reference, bool folder);
    // The entry (reference, oldParent, oldName) renamed or moved to (newParent, newName), in place
    // when its new name fits. False, changing nothing, when the old entry is not there. When the
    // new entry is there already (a change seen twice), the old one is removed.
    bool Rename(std::uint64_t reference, std::uint64_t oldParent, std::u16string_view oldName,
                std::uint64_t newParent, std::u16string_view newName, bool folder);
    // Removes the folder and every file and folder below it, at any depth (a folder that a watch
    // saw go with its contents). Returns how many entries went.
    std::size_t RemoveFolderTree(std::uint64_t reference);

    // True when the folder is in DirList (and not removed).
    bool HasFolder(std::uint64_t reference) const;
    // The entries of a reference, as indices into its list (FileList, or DirList for a folder),
    // in list order. Valid until the next call.
    const std::vector<std::size_t>& EntriesOf(std::uint64_t reference, bool folder);

    // Changes made so far: entries added, removed, renamed or moved.
    std::size_t changes() const { return changes_; }
    bool namesChanged() const { return namesChanged_; }

  private:
    class FileEntries;
    std::size_t AppendEntry(std::uint64_t reference, std::uint64_t parent, std::u16string_view name, bool folder);
    void RemoveEntry(std::size_t i, bool folder);
    // The entry i of the reference set to (parent, name).
    void UpdateEntry(std::size_t i, std::uint64_t parent, std::u16string_view name, bool folder);
    std::optional<std::size_t> FindEntry(std::uint64_t reference, std::uint64_t parent,
                                         std::u16string_view name, bool folder);

    Tfileinfos1& files_;
    Tfileinfos1& dirs_;
    std::shared_ptr<FolderNumberMap> map_;
    std::unique_ptr<FileEntries> fileEntries_;
    std::vector<std::size_t> entries_; // what EntriesOf gave last
    std::size_t changes_ = 0;
    bool namesChanged_ = false;
};

// What applying a batch of journal records did.
struct JournalApplyResult {
    std::size_t applied = 0;    // changes made to the lists
    bool namesChanged = false;  // an entry was added, removed, renamed or moved: the last search
                                // must run again (a move changes the paths its rows show)
    bool needsRebuild = false;  // a record did not fit the index: build it anew, trust nothing
                                // applied (applying stopped at that record)
};

struct JournalApplyOptions {
    // The records may repeat changes the lists hold already: a catch-up from a saved position,
    // which may be older than its index (a scan records the position at which it began). An old
    // name with no entry is then what a repeated rename looks like, not a fault.
    bool mayRepeat = false;
    // The root folder's reference number, which no entry of DirList carries. When given, a folder
    // whose parent is neither in DirList nor the root, at the end of the batch, is a fault.
    std::optional<std::uint64_t> rootReference;
    // Tells whether a hard link (reference, parent, name) exists now on the volume, when the
    // caller can ask it; a link change record does not say whether the link came or went.
    std::function<std::optional<bool>(std::uint64_t, std::uint64_t, std::u16string_view)> linkExists;
    // Removed elements are compacted away once they pass this share of a list, and this count:
    // a compaction moves every element after the first removed one, and the map of folder numbers
    // is built again after it.
    double compactShare = 1.0 / 32;
    std::size_t compactMinimum = 4096;
};

// The entries whose old names a batch took out because their new names had not come yet (a
// rename pair split between two reads of the journal). The caller keeps it from one batch of the
// same index to the next: the new name's record then adds its entry beside the file's other
// names (hard links) instead of taking one of them over.
struct SplitRenames {
    struct Taken {
        std::uint64_t reference;
        bool folder;
    };
    std::vector<Taken> taken; // oldest first; only the latest kMaximum are kept
    static constexpr std::size_t kMaximum = 4096;
};

// Applies journal records, in their order, to the two lists (and the folder-number map).
//
// Rules (a record's reason is the set of changes of the file's open so far; CLOSE ends the set):
//  - A reason bit the journal's documentation does not list: fault.
//  - FILE_DELETE (a create and a delete in one record are a file that came and went): every entry
//    of the reference goes; with HARD_LINK_CHANGE only the record's name goes (one link removed).
//    A folder's entry goes alone: its contents have records of their own, and what stays of them
//    is kept, as a scan keeps entries whose folder is gone.
//  - RENAME_OLD_NAME without RENAME_NEW_NAME: the record's name is the one going. Its entry is
//    held until the RENAME_NEW_NAME record of the same reference, which renames or moves it in
//    place; one still held at the end of the batch (the pair split across two reads) is removed
//    and noted in `split`, and the new name's record, in the next batch, adds the entry again
//    beside the reference's other names. An old name with no entry is a fault, unless mayRepeat.
//  - RENAME_NEW_NAME without a held old name: when `split` notes the reference, its entry is
//    added beside the others; otherwise (its old-name record came before the position read from)
//    as FILE_CREATE.
//  - HARD_LINK_CHANGE alone: the link is added when linkExists says so (or cannot tell) and it is
//    not there, removed when linkExists says it is gone.
//  - FILE_CREATE: AddOrUpdate of the record's entry (a create seen again updates it).
//  - Any other reason (data, attributes, security, streams, CLOSE alone): nothing.
//  - At the end, a folder added or moved by the batch whose parent DirList does not hold (and is not
//    rootReference) is a fault; checked only when rootReference is given. Checked at the end, not
//    at each record, so that a folder made inside one that is later removed in the same batch is
//    no fault.
// Applying is idempotent: a record applied twice leaves what one application left, and records
// replayed from an older position give the lists that the exact position gives (with mayRepeat).
// A fault stops applying and sets needsRebuild.
JournalApplyResult ApplyJournalRecords(std::span<const JournalRecord> records, Tfileinfos1& files,
                                       Tfileinfos1& dirs, const JournalApplyOptions& options = {},
                                       SplitRenames* split = nullptr);

// Takes the removed elements out of both lists (before saving them, for one).
void CompactIndex(Tfileinfos1& files, Tfileinfos1& dirs);

// The reason bits the journal's documentation lists; any other means the records cannot be read.
inline constexpr std::uint32_t kKnownUsnReasons = 0x00FFFF77u | 0x80000000u;
