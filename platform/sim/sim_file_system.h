// A simulated NTFS volume whose contents change: a tree of entries that a test changes (create,
// delete, rename, move, hard links), each change written to the volume's change journal the way
// NTFS writes it, and an enumeration (FSCTL_ENUM_USN_DATA) that always lists the tree as it is now.
// So a test can scan it, change it, and compare "the scanned index with the journal replayed"
// against "a fresh scan".
//
// The records follow the documented behaviour, not one clean record per change. Each change is one
// open of the file: every new kind of change in it writes a record carrying all reasons so far,
// and the close writes the whole set once more with CLOSE:
//   create file     FILE_CREATE; FILE_CREATE|DATA_EXTEND; FILE_CREATE|DATA_EXTEND|CLOSE
//   create folder   FILE_CREATE; FILE_CREATE|CLOSE
//   write data      DATA_OVERWRITE; +DATA_EXTEND; +BASIC_INFO_CHANGE; +CLOSE
//   delete          FILE_DELETE|CLOSE (a folder's contents first, one by one, deepest first)
//   create+delete   FILE_CREATE; FILE_CREATE|DATA_EXTEND; FILE_CREATE|DATA_EXTEND|FILE_DELETE|CLOSE
//   rename / move   RENAME_OLD_NAME (old name and parent); RENAME_NEW_NAME (new ones);
//                   RENAME_NEW_NAME|CLOSE. A folder's records only: its contents keep their ids.
//   link added      HARD_LINK_CHANGE; HARD_LINK_CHANGE|CLOSE, with the new name and its folder
//   link removed    HARD_LINK_CHANGE|CLOSE with the removed name and its folder (the file has
//                   other names left; removing its last name is a delete)
// Which name a hard-link record carries is not documented; this is the reading that the reason's
// description ("a hard link is added to or removed from the file") gives.
//
// Reference numbers are NTFS-shaped: a record number in the low 48 bits and a sequence number in
// the high 16. A deleted entry's record number is taken again by a later create, with the next
// sequence number, so a stale number never names the new entry.
//
// The enumeration lists one record per entry, in record-number order, with the entry's first name
// (as the table lists a file with several names once); the root (record 5) is not listed.
#pragma once

#include "platform/sim/sim_journal.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace sim {

// One name of one entry.
struct SimName {
    std::uint64_t frn = 0;
    std::uint64_t parent = 0;
    std::u16string name;
    bool directory = false;

    friend auto operator<=>(const SimName&, const SimName&) = default;
};

class SimFileSystem {
  public:
    static constexpr std::uint64_t kRoot = 0x0005'0000'0000'0005ull;

    explicit SimFileSystem(std::uint64_t journalId = 0x01DA'2B3C'4D5E'6F70ull,
                           std::int64_t firstUsn = 0x10'0000);

    SimJournal& journal() { return journal_; }
    const SimJournal& journal() const { return journal_; }

    // Which record versions the changes write: every `v3Every`-th record as version 3 (0: none),
    // and a version 4 range record after each record of a data change.
    struct RecordForm {
        int v3Every = 0;
        bool v4AfterData = false;
    };
    RecordForm form;

    // The changes. Each throws std::logic_error when asked for something the volume would refuse
    // (an unknown entry, a name taken, a folder that is not empty, a link to a folder).
    std::uint64_t createFile(std::uint64_t parent, const std::u16string& name);
    std::uint64_t createFolder(std::uint64_t parent, const std::u16string& name);
    // A file created and deleted within one open: its records, and nothing left in the tree.
    void createAndDelete(std::uint64_t parent, const std::u16string& name);
    void writeData(std::uint64_t frn);
    // Deletes a file that has one name, or an empty folder.
    void remove(std::uint64_t frn);
    // Deletes a folder and everything under it, deepest first.
    void removeTree(std::uint64_t frn);
    // Renames an entry with one name; `splitRead` makes a read end between the two halves.
    void move(std::uint64_t frn, std::uint64_t newParent, const std::u16string& newName,
              bool splitRead = false);
    void rename(std::uint64_t frn, const std::u16string& newName, bool splitRead = false);
    void addLink(std::uint64_t frn, std::uint64_t parent, const std::u16string& name);
    void removeLink(std::uint64_t frn, std::uint64_t parent, const std::u16string& name);

    // The entry named `name` in `parent` (exact, case-sensitive), 0 when there is none.
    std::uint64_t find(std::uint64_t parent, const std::u16string& name) const;
    // Every name of every entry, sorted: what an index that keeps one entry per name holds.
    std::vector<SimName> names() const;
    // What the enumeration lists (the first name of each entry), sorted.
    std::vector<SimName> enumerated() const;

    // FSCTL_ENUM_USN_DATA from `startFrn`: records of `min(outSize, enumBufferBytes)` bytes at
    // most; ERROR_HANDLE_EOF when no entry is left.
    std::uint32_t enumerate(std::uint64_t startFrn, void* out, std::uint32_t outSize,
                            std::uint32_t& returned) const;
    std::size_t enumBufferBytes = 512000;

  private:
    struct Link {
        std::uint64_t parent;
        std::u16string name;
    };
    struct Entry {
        std::uint64_t frn;
        bool directory;
        std::vector<Link> links;
    };
    // One open of an entry: the reasons gathered so far, written as the documentation says.
    class Open;

    Entry& entry(std::uint64_t frn);
    std::uint64_t create(std::uint64_t parent, const std::u16string& name, bool directory);
    bool hasChildren(std::uint64_t frn) const;
    void writeRecord(const Entry& e, const Link& link, std::uint32_t reason);

    SimJournal journal_;
    std::map<std::uint64_t, Entry> entries_;          // by record number
    std::map<std::uint64_t, std::uint16_t> freed_;    // record number -> last sequence used
    std::uint64_t nextRecord_ = 64;
    std::uint64_t written_ = 0;
};

} // namespace sim
