// An NTFS volume image read from a file: its geometry and every record of its master file table,
// as the enumeration of the table needs them.
//
// The whole table is read and parsed when the image is loaded (a few megabytes for the test
// volumes). Its location comes from the boot sector and the data runs of record 0's unnamed $DATA
// attribute, so a fragmented table is read in virtual-cluster order. Records of files whose
// attributes spill into extension records are merged into their base record: the names found in
// extension records follow the base record's own.
//
// Not supported (Load throws): a table whose own $DATA runs continue in other records through an
// attribute list, which only a table fragmented into hundreds of pieces has.
#pragma once

#include "support/ntfs_image_format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ntfs {

inline constexpr std::uint64_t kRecordNumberMask = (std::uint64_t(1) << 48) - 1;
inline constexpr std::uint64_t kRootRecord = 5;
inline constexpr std::uint64_t kExtendRecord = 11;
// Records below this one are the volume's fixed metadata files (and reserved ones).
inline constexpr std::uint64_t kFirstUserRecord = 16;

// One file record as the enumeration sees it.
struct MftEntry {
    bool inUse = false;     // the record is intact, in use and a base record
    bool directory = false; // the record holds a folder index
    std::uint16_t sequence = 0;
    bool hasStandardInformation = false;
    StandardInformation standard;
    std::vector<FileName> names; // in attribute order, the base record's first
};

class NtfsImage {
  public:
    // Reads the image at `path`. Throws std::runtime_error naming what is wrong with it.
    static std::shared_ptr<const NtfsImage> Load(const std::string& path);

    const BootSector& boot() const { return boot_; }
    std::uint64_t volumeBytes() const { return volumeBytes_; }
    // The runs the master file table occupies, in virtual-cluster order.
    const std::vector<Extent>& mftExtents() const { return mftExtents_; }
    std::uint64_t recordCount() const { return entries_.size(); }
    const MftEntry& entry(std::uint64_t record) const { return entries_[record]; }
    // Records whose bytes failed their fix-ups or did not parse (not counted as in use).
    std::uint64_t damagedRecords() const { return damaged_; }
    // Records in use that only carry attributes of another (base) record.
    std::uint64_t extensionRecords() const { return extensions_; }

  private:
    BootSector boot_;
    std::uint64_t volumeBytes_ = 0;
    std::vector<Extent> mftExtents_;
    std::vector<MftEntry> entries_;
    std::uint64_t damaged_ = 0;
    std::uint64_t extensions_ = 0;
};

// The name a record is known by: its first long (POSIX or Win32) name, never the short DOS one
// unless the record has nothing else. Null when the record has no name.
const FileName* LongName(const MftEntry& e);

} // namespace ntfs
