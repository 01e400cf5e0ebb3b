/*
 * Loads an NTFS image by following its own structures: the boot sector gives the geometry and the
 * table's first cluster, record 0 there gives the table's runs, and the runs give the whole table.
 * The table is assembled in memory before any other record is parsed. One pass then fills an entry
 * per record number and sets aside the names found in extension records, which are joined to their
 * base entries at the end. Damage to the boot sector or record 0 throws, while another damaged
 * record is only counted.
 */
#include "support/ntfs_image.h"

#include <fstream>
#include <stdexcept>

namespace ntfs {

namespace {

// Returns exactly the bytes asked for or throws. The stream's state is cleared first, since a
// leftover end-of-file or failure flag would make the read fail.
std::vector<std::uint8_t> readAt(std::ifstream& in, std::uint64_t offset, std::size_t size,
                                 const std::string& path) {
    std::vector<std::uint8_t> bytes(size);
    in.clear();
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    if (std::size_t(in.gcount()) != size)
        throw std::runtime_error(path + ": cut short at byte " + std::to_string(offset));
    return bytes;
}

bool unnamedData(const Attribute& a) {
    return a.type == kAttrData && a.nameUnits == 0;
}

} // namespace

// The result points into the entry's own names, so it lasts only as long as that vector is left
// unchanged.
const FileName* LongName(const MftEntry& e) {
    for (const FileName& f : e.names)
        if (f.nameSpace != kNamespaceDos) return &f;
    return e.names.empty() ? nullptr : &e.names.front();
}

std::shared_ptr<const NtfsImage> NtfsImage::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    auto image = std::make_shared<NtfsImage>();

    const auto sector = readAt(in, 0, 512, path);
    auto boot = ParseBootSector(sector.data(), sector.size());
    if (!boot) throw std::runtime_error(path + ": no NTFS boot sector");
    // A count of 2047 sectors of 512 bytes thus gives a volume of 2048 * 512 = 1,048,576 bytes.
    image->boot_ = *boot;
    // The sector count leaves out the volume's last sector, which holds the boot sector's copy.
    image->volumeBytes_ = (boot->totalSectors + 1) * boot->bytesPerSector;
    const std::uint32_t cluster = boot->bytesPerCluster;
    const std::uint32_t recordSize = boot->fileRecordSize;

    // Record 0 describes the table itself; it lies at the start of the table's first run.
    auto first = readAt(in, boot->mftCluster * cluster, recordSize, path);
    if (!ApplyFixups(first.data(), first.size()))
        throw std::runtime_error(path + ": record 0 of the master file table fails its fix-ups");
    auto self = ParseFileRecord(first.data(), first.size());
    if (!self) throw std::runtime_error(path + ": record 0 of the master file table is damaged");
    const Attribute* data = nullptr;
    // Only the piece that starts at virtual cluster 0 fits the decoding below, which numbers its
    // runs from 0.
    for (const Attribute& a : self->attributes)
        if (unnamedData(a) && a.nonResident && a.firstVcn == 0) data = &a;
    if (!data) throw std::runtime_error(path + ": the master file table has no data runs");
    auto runs = DecodeDataRuns(data->runs, data->runsSize, 0);
    if (!runs) throw std::runtime_error(path + ": the master file table's data runs are damaged");
    std::uint64_t covered = 0;
    for (const Extent& e : *runs)
        covered += e.length * cluster;
    // Runs are compared with the data size in bytes: 64 clusters of 4096 bytes cover 262,144.
    // Fewer bytes than the data size would leave part of the table unread.
    if (covered < data->dataSize)
        throw std::runtime_error(path + ": the master file table's runs continue in other records "
                                        "(attribute list), which this reader does not follow");
    image->mftExtents_ = *runs;

    // A partial record at the end is dropped: 10,500 bytes with 1024-byte records leave 10,240, or
    // ten records.
    const std::uint64_t tableBytes = data->dataSize - data->dataSize % recordSize;
    std::vector<std::uint8_t> table(tableBytes);
    for (const Extent& e : *runs) {
        const std::uint64_t at = e.vcn * cluster;
        // Runs come in virtual-cluster order, so the first one past the table's end finishes the
        // copy, and a run that crosses the end is trimmed. A hole matters only if it lies within
        // the table.
        if (at >= tableBytes) break;
        const std::uint64_t n = std::min<std::uint64_t>(e.length * cluster, tableBytes - at);
        if (e.sparse) throw std::runtime_error(path + ": the master file table has a hole");
        auto bytes = readAt(in, e.lcn * cluster, n, path);
        std::copy(bytes.begin(), bytes.end(), table.begin() + std::ptrdiff_t(at));
    }

    const std::uint64_t count = tableBytes / recordSize;
    // Entries are indexed by record number. Unused, damaged and extension records keep an entry
    // with inUse false, so the numbers after them do not shift.
    image->entries_.resize(count);
    struct Spill {
        std::uint64_t base;
        std::vector<FileName> names;
    };
    // An extension record can come before its base record in the table, so its names wait here
    // until all records have been seen.
    std::vector<Spill> spills;
    for (std::uint64_t r = 0; r < count; ++r) {
        std::uint8_t* bytes = table.data() + r * recordSize;
        if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0)
            continue; // never used
        std::optional<ParsedRecord> rec;
        // Fix-ups are undone inside the table buffer, and the parsed attributes point into that
        // buffer; both steps must happen before any value is read.
        if (ApplyFixups(bytes, recordSize)) rec = ParseFileRecord(bytes, recordSize);
        if (!rec) {
            ++image->damaged_;
            continue;
        }
        if (!(rec->header.flags & kRecordInUse)) continue;
        std::vector<FileName> names;
        MftEntry& e = image->entries_[r];
        for (const Attribute& a : rec->attributes) {
            if (a.nonResident) continue; // both attributes read here are always resident
            if (a.type == kAttrFileName) {
                if (auto f = ParseFileName(a.value, a.valueSize)) names.push_back(std::move(*f));
            } else if (a.type == kAttrStandardInformation && rec->header.baseRecord == 0) {
                if (auto s = ParseStandardInformation(a.value, a.valueSize)) {
                    e.standard = *s;
                    e.hasStandardInformation = true;
                }
            }
        }
        if (rec->header.baseRecord != 0) {
            // The reference holds a sequence number in its upper 16 bits, which the mask removes:
            // 0x0003000000000020 becomes record 32.
            spills.push_back({rec->header.baseRecord & kRecordNumberMask, std::move(names)});
            continue;
        }
        e.inUse = true;
        e.directory = (rec->header.flags & kRecordIsDirectory) != 0;
        e.sequence = rec->header.sequence;
        e.names = std::move(names);
    }
    image->extensions_ = spills.size();
    for (Spill& s : spills) {
        // Names whose base number lies outside the table or whose base is not in use are dropped,
        // though their records still count as extensions.
        if (s.base >= count || !image->entries_[s.base].inUse) continue;
        auto& names = image->entries_[s.base].names;
        names.insert(names.end(), s.names.begin(), s.names.end());
    }
    return image;
}

} // namespace ntfs
