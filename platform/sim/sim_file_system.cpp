/*
 * Keeps a tree of entries in a map by record number and turns changes to it into journal records.
 * A change looks its entry up, refuses what the volume would refuse, and then writes either
 * through an Open, which gathers reasons until it is closed, or straight through writeRecord when
 * one closing record says it all. Deleted entries leave their record number and sequence in
 * freed_, where create takes them first. The listings read the same map, so they show the tree as
 * the last change left it.
 */
#include "platform/sim/sim_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::uint32_t kDataOverwrite = 0x00000001;
constexpr std::uint32_t kDataExtend = 0x00000002;
constexpr std::uint32_t kFileCreate = 0x00000100;
constexpr std::uint32_t kFileDelete = 0x00000200;
constexpr std::uint32_t kRenameOldName = 0x00001000;
constexpr std::uint32_t kRenameNewName = 0x00002000;
constexpr std::uint32_t kBasicInfoChange = 0x00008000;
constexpr std::uint32_t kHardLinkChange = 0x00010000;
constexpr std::uint32_t kClose = 0x80000000;

constexpr std::uint64_t kRecordMask = 0x0000'FFFF'FFFF'FFFFull;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;

// Drops the sequence number to give the key of entries_ and freed_: the root's
// 0x0005'0000'0000'0005 becomes 5.
std::uint64_t RecordOf(std::uint64_t frn) { return frn & kRecordMask; }

[[noreturn]] void Refuse(const char* what) { throw std::logic_error(what); }

} // namespace

// Reasons gather for as long as the entry is open; a record is written only when a new kind of
// change joins them, and the close writes them all once more.
class SimFileSystem::Open {
  public:
    Open(SimFileSystem& fs, std::uint64_t frn, Link link) : fs_(fs), frn_(frn), link_(std::move(link)) {}

    void add(std::uint32_t reasons) {
        // Reasons already gathered write nothing: after FILE_CREATE and DATA_EXTEND, a second
        // DATA_EXTEND leaves the journal as it is.
        if ((reasons_ | reasons) == reasons_) return;
        reasons_ |= reasons;
        write(reasons_);
        // Tests the reasons just passed, not those gathered, so writeData gets a range record
        // after its first two adds and none after BASIC_INFO_CHANGE.
        if ((reasons & (kDataOverwrite | kDataExtend)) && fs_.form.v4AfterData)
            fs_.journal_.writeV4(UsnRecordFields{0, frn_, link_.parent, reasons_, 0, {}});
    }
    // The rename's two halves: the old name with the reasons so far, then the new one, which the
    // open's later records carry.
    void rename(Link to, bool splitRead) {
        // The old-name reason goes into this one record and not into reasons_, so the records
        // after it carry only RENAME_NEW_NAME. It must be written before link_ changes.
        write(reasons_ | kRenameOldName);
        if (splitRead) fs_.journal_.endReadHere();
        link_ = std::move(to);
        reasons_ |= kRenameNewName;
        write(reasons_);
    }
    // No destructor writes the close, so every change that makes an Open must end with this call.
    void close(std::uint32_t atClose = 0) { write(reasons_ | atClose | kClose); }

  private:
    void write(std::uint32_t reason) {
        // The entry is looked up again for each record, so it must stay in the map until the close
        // is written; createAndDelete erases it only after that.
        fs_.writeRecord(fs_.entry(frn_), link_, reason);
    }

    SimFileSystem& fs_;
    std::uint64_t frn_;
    Link link_;
    std::uint32_t reasons_ = 0;
};

SimFileSystem::SimFileSystem(std::uint64_t journalId, std::int64_t firstUsn)
    : journal_(journalId, firstUsn) {
    // The root is its own parent, which is why searches and listings skip it and the upward walk
    // in move stops at it.
    entries_[RecordOf(kRoot)] = Entry{kRoot, true, {Link{kRoot, u"."}}};
}

SimFileSystem::Entry& SimFileSystem::entry(std::uint64_t frn) {
    auto it = entries_.find(RecordOf(frn));
    // Comparing the whole number refuses a stale one whose record has been taken again. The
    // reference returned stays good while other entries come and go, until this entry itself is
    // erased.
    if (it == entries_.end() || it->second.frn != frn) Refuse("no such entry");
    return it->second;
}

void SimFileSystem::writeRecord(const Entry& e, const Link& link, std::uint32_t reason) {
    ++written_;
    // The count runs over the whole volume, not per change: with v3Every at 3, records 3, 6 and 9
    // are version 3. Version 4 records bypass this function and are not counted.
    const int version = form.v3Every > 0 && written_ % std::uint64_t(form.v3Every) == 0 ? 3 : 2;
    const std::uint32_t attributes = e.directory ? kAttributeDirectory : kAttributeArchive;
    journal_.write(UsnRecordFields{0, e.frn, link.parent, reason, attributes, link.name}, version);
}

bool SimFileSystem::hasChildren(std::uint64_t frn) const {
    for (const auto& [record, e] : entries_) {
        if (e.frn == kRoot) continue;
        for (const Link& l : e.links)
            if (l.parent == frn) return true;
    }
    return false;
}

std::uint64_t SimFileSystem::find(std::uint64_t parent, const std::u16string& name) const {
    for (const auto& [record, e] : entries_) {
        if (e.frn == kRoot) continue;
        for (const Link& l : e.links)
            if (l.parent == parent && l.name == name) return e.frn;
    }
    // Record numbers handed out start at 64, so 0 cannot be the number of an entry.
    return 0;
}

std::uint64_t SimFileSystem::create(std::uint64_t parent, const std::u16string& name,
                                    bool directory) {
    if (!entry(parent).directory) Refuse("the parent is not a folder");
    if (find(parent, name)) Refuse("the name is taken");
    std::uint64_t record, sequence = 1;
    if (!freed_.empty()) {
        record = freed_.begin()->first;
        // The lowest freed record goes first. Record 64, first used with sequence 1, comes back as
        // 0x0002'0000'0000'0040.
        sequence = freed_.begin()->second + 1u;
        freed_.erase(freed_.begin());
    } else {
        record = nextRecord_++;
    }
    const std::uint64_t frn = (sequence << 48) | record;
    entries_[record] = Entry{frn, directory, {Link{parent, name}}};
    return frn;
}

std::uint64_t SimFileSystem::createFile(std::uint64_t parent, const std::u16string& name) {
    const std::uint64_t frn = create(parent, name, false);
    Open open(*this, frn, entry(frn).links[0]);
    open.add(kFileCreate);
    open.add(kDataExtend);
    open.close();
    return frn;
}

std::uint64_t SimFileSystem::createFolder(std::uint64_t parent, const std::u16string& name) {
    const std::uint64_t frn = create(parent, name, true);
    Open open(*this, frn, entry(frn).links[0]);
    open.add(kFileCreate);
    open.close();
    return frn;
}

void SimFileSystem::createAndDelete(std::uint64_t parent, const std::u16string& name) {
    const std::uint64_t frn = create(parent, name, false);
    Open open(*this, frn, entry(frn).links[0]);
    open.add(kFileCreate);
    open.add(kDataExtend);
    // The delete takes effect at the close, so its record also carries the create.
    open.close(kFileDelete);
    const std::uint64_t record = RecordOf(frn);
    freed_[record] = std::uint16_t(frn >> 48);
    entries_.erase(record);
}

void SimFileSystem::writeData(std::uint64_t frn) {
    Open open(*this, frn, entry(frn).links[0]);
    open.add(kDataOverwrite);
    open.add(kDataExtend);
    open.add(kBasicInfoChange);
    open.close();
}

void SimFileSystem::remove(std::uint64_t frn) {
    Entry& e = entry(frn);
    if (frn == kRoot) Refuse("the root cannot be deleted");
    if (e.links.size() != 1) Refuse("remove one name at a time with removeLink");
    if (e.directory && hasChildren(frn)) Refuse("the folder is not empty");
    // A delete takes effect at the close: one record says both.
    writeRecord(e, e.links[0], kFileDelete | kClose);
    // The entry may go only now, because the record above was written from e and its link.
    const std::uint64_t record = RecordOf(frn);
    freed_[record] = std::uint16_t(frn >> 48);
    entries_.erase(record);
}

void SimFileSystem::removeTree(std::uint64_t frn) {
    if (entry(frn).directory) {
        // The numbers are collected first because the removals below erase from entries_, which
        // would break a walk over it.
        std::vector<std::uint64_t> children;
        for (const auto& [record, e] : entries_)
            if (e.frn != kRoot && e.links[0].parent == frn) children.push_back(e.frn);
        for (std::uint64_t child : children) {
            Entry& c = entry(child);
            // A file with names elsewhere too loses only its name here.
            while (c.links.size() > 1) {
                auto here = std::find_if(c.links.begin(), c.links.end(),
                                         [&](const Link& l) { return l.parent == frn; });
                if (here == c.links.end()) break;
                removeLink(child, here->parent, here->name);
            }
            // A file with two names here and one elsewhere lost both to the loop above and keeps
            // the other, so it is not deleted. One whose names were all here has one left and goes
            // as a whole.
            if (c.links[0].parent == frn) removeTree(child);
        }
        // Names of files whose first name lies elsewhere.
        for (auto& [record, e] : entries_) {
            if (e.frn == kRoot) continue;
            // Walks backwards because removeLink erases from this vector. Index 0 is left out, so
            // the entry still has another name and removeLink does not erase it from the map being
            // walked.
            for (std::size_t i = e.links.size(); i-- > 1;)
                if (e.links[i].parent == frn) removeLink(e.frn, e.links[i].parent, e.links[i].name);
        }
    }
    remove(frn);
}

void SimFileSystem::move(std::uint64_t frn, std::uint64_t newParent, const std::u16string& newName,
                         bool splitRead) {
    Entry& e = entry(frn);
    if (frn == kRoot) Refuse("the root cannot be renamed");
    if (e.links.size() != 1) Refuse("a file with several names is renamed through its links");
    if (!entry(newParent).directory) Refuse("the new parent is not a folder");
    const std::uint64_t taken = find(newParent, newName);
    // A name that differs only in case is the same entry's own (a case-only rename).
    if (taken && taken != frn) Refuse("the new name is taken");
    // Climbs from the new parent to the root, testing the new parent itself first. Moving A into
    // A/B meets B, then A, and is refused; without this the two would form a loop cut off from the
    // root.
    for (std::uint64_t up = newParent; up != kRoot; up = entry(up).links[0].parent)
        if (up == frn) Refuse("a folder cannot move into itself");
    // The Open copies the old link, so the old-name record keeps the old folder and name whatever
    // happens to e.links.
    Open open(*this, frn, e.links[0]);
    open.rename(Link{newParent, newName}, splitRead);
    e.links[0] = Link{newParent, newName};
    open.close();
}

void SimFileSystem::rename(std::uint64_t frn, const std::u16string& newName, bool splitRead) {
    move(frn, entry(frn).links.at(0).parent, newName, splitRead);
}

void SimFileSystem::addLink(std::uint64_t frn, std::uint64_t parent, const std::u16string& name) {
    Entry& e = entry(frn);
    if (e.directory) Refuse("folders take no hard links");
    if (!entry(parent).directory) Refuse("the parent is not a folder");
    if (find(parent, name)) Refuse("the name is taken");
    e.links.push_back(Link{parent, name});
    // The link just added, not the file's first, is the one the records carry.
    Open open(*this, frn, e.links.back());
    open.add(kHardLinkChange);
    open.close();
}

void SimFileSystem::removeLink(std::uint64_t frn, std::uint64_t parent, const std::u16string& name) {
    Entry& e = entry(frn);
    auto it = std::find_if(e.links.begin(), e.links.end(),
                           [&](const Link& l) { return l.parent == parent && l.name == name; });
    if (it == e.links.end()) Refuse("the file has no such name");
    if (e.links.size() == 1) return remove(frn);
    // Written before the erase, which destroys the link the record is made from; name may also
    // refer to that same link, as it does when removeTree calls.
    writeRecord(e, *it, kHardLinkChange | kClose);
    e.links.erase(it);
}

std::vector<SimName> SimFileSystem::names() const {
    std::vector<SimName> all;
    for (const auto& [record, e] : entries_) {
        if (e.frn == kRoot) continue;
        for (const Link& l : e.links) all.push_back(SimName{e.frn, l.parent, l.name, e.directory});
    }
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<SimName> SimFileSystem::enumerated() const {
    std::vector<SimName> all;
    for (const auto& [record, e] : entries_) {
        if (e.frn == kRoot) continue;
        all.push_back(SimName{e.frn, e.links[0].parent, e.links[0].name, e.directory});
    }
    // Sorts by the whole reference number, so a reused record 64 with sequence 2 comes after
    // record 65 with sequence 1, unlike in enumerate, which goes by record number.
    std::sort(all.begin(), all.end());
    return all;
}

std::uint32_t SimFileSystem::enumerate(std::uint64_t startFrn, void* out, std::uint32_t outSize,
                                       std::uint32_t& returned) const {
    returned = 0;
    const std::size_t room = std::min<std::size_t>(outSize, enumBufferBytes);
    // Only the record part counts, and it need not exist: the listing starts at the next record in
    // use. Running out of entries is reported before a buffer that is too small.
    auto it = entries_.lower_bound(RecordOf(startFrn));
    while (it != entries_.end() && it->second.frn == kRoot) ++it;
    if (it == entries_.end()) return platform::kErrorHandleEof;
    if (room < 8) return platform::kErrorInsufficientBuffer;
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t used = 8;
    std::uint64_t last = 0;
    for (; it != entries_.end(); ++it) {
        const Entry& e = it->second;
        if (e.frn == kRoot) continue;
        const std::vector<std::uint8_t> record = UsnRecordV2(UsnRecordFields{
            0, e.frn, e.links[0].parent, 0, e.directory ? kAttributeDirectory : kAttributeArchive,
            e.links[0].name});
        // The subtraction cannot wrap: room is at least 8, where used starts, and used grows only
        // by records that fit.
        if (record.size() > room - used) break;
        std::memcpy(bytes + used, record.data(), record.size());
        used += record.size();
        last = it->first;
    }
    // An entry is left but does not fit. Success here would hand the caller no records, so it gets
    // an error, with returned still 0.
    if (used == 8) return platform::kErrorInsufficientBuffer;
    // The first 8 bytes tell the caller where to go on: after record 70 it passes 71, so no entry
    // is listed twice.
    const std::uint64_t next = last + 1;
    std::memcpy(bytes, &next, 8);
    returned = std::uint32_t(used);
    return 0;
}

} // namespace sim
