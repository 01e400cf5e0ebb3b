// The on-disk structures of an NTFS volume that an enumeration of its master file table needs:
// the boot sector, file records with their update-sequence fix-ups, attribute headers, data runs,
// and the standard-information and file-name attributes. Plain functions over bytes; every read
// is bounds-checked against the bytes given, so a damaged image gives a failure, never a stray
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ntfs {

struct BootSector {
    std::uint32_t bytesPerSector = 0;
    std::uint32_t bytesPerCluster = 0;
    std::uint32_t fileRecordSize = 0;
    std::uint64_t totalSectors = 0;
    std::uint64_t mftCluster = 0; // first cluster of the master file table
};

// The volume's geometry from its first sector (at least 512 bytes), or nothing when the bytes
// are not an NTFS boot sector or describe sizes no volume has.
std::optional<BootSector> ParseBootSector(const std::uint8_t* bytes, std::size_t size);

// Undoes the update-sequence protection of a multi-sector record in place: the last two bytes of
// every 512-byte stride must hold the record's update sequence number, and get back the bytes
// kept in the update-sequence array. False (record left partly restored) when the header's array
// does not fit or a stride does not carry the number, as after a torn write.
bool ApplyFixups(std::uint8_t* record, std::size_t size);

// One run of clusters of a non-resident attribute.
struct Extent {
    std::uint64_t vcn = 0;    // first cluster of the attribute covered
    std::uint64_t length = 0; // in clusters
    std::uint64_t lcn = 0;    // first cluster on the volume; unused when sparse
    bool sparse = false;

    friend bool operator==(const Extent&, const Extent&) = default;
};

// Decodes a mapping-pairs array that starts at virtual cluster `firstVcn`. Nothing when a pair
// reaches past `size`, a length is zero or negative, or a cluster number would go below zero.
std::optional<std::vector<Extent>> DecodeDataRuns(const std::uint8_t* runs, std::size_t size,
                                                  std::uint64_t firstVcn);

inline constexpr std::uint32_t kAttrStandardInformation = 0x10;
inline constexpr std::uint32_t kAttrAttributeList = 0x20;
inline constexpr std::uint32_t kAttrFileName = 0x30;
inline constexpr std::uint32_t kAttrData = 0x80;

// One attribute of a file record, pointing into the record's bytes.
struct Attribute {
    std::uint32_t type = 0;
    bool nonResident = false;
    std::size_t nameUnits = 0; // the attribute's own name ($DATA streams, index names)
    // resident: the value
    const std::uint8_t* value = nullptr;
    std::size_t valueSize = 0;
    // non-resident: the runs and sizes
    const std::uint8_t* runs = nullptr;
    std::size_t runsSize = 0;
    std::uint64_t firstVcn = 0;
    std::uint64_t dataSize = 0;
};

inline constexpr std::uint16_t kRecordInUse = 0x0001;
inline constexpr std::uint16_t kRecordIsDirectory = 0x0002;

// The header of a file record whose fix-ups have been applied.
struct RecordHeader {
    std::uint16_t sequence = 0;
    std::uint16_t flags = 0;
    std::uint64_t baseRecord = 0; // reference of the base record; 0 for a base record
};

// Reads the header and the attributes of a file record (fix-ups applied). Nothing when the record
// does not start with "FILE" or its attributes do not lie within its bytes in use.
struct ParsedRecord {
    RecordHeader header;
    std::vector<Attribute> attributes;
};
std::optional<ParsedRecord> ParseFileRecord(const std::uint8_t* record, std::size_t size);

inline constexpr std::uint8_t kNamespacePosix = 0;
inline constexpr std::uint8_t kNamespaceWin32 = 1;
inline constexpr std::uint8_t kNamespaceDos = 2;
inline constexpr std::uint8_t kNamespaceWin32AndDos = 3;

struct FileName {
    std::uint64_t parent = 0; // the holding folder's reference number
    std::uint8_t nameSpace = 0;
    std::u16string name;
};

// A resident $FILE_NAME value; nothing when the name does not fit in it.
std::optional<FileName> ParseFileName(const std::uint8_t* value, std::size_t size);

struct StandardInformation {
    std::uint32_t fileAttributes = 0;
    std::uint32_t securityId = 0; // 0 in the short (version 1.2) form
    std::uint64_t usn = 0;        // 0 in the short form
};

// A resident $STANDARD_INFORMATION value (48 or 72 bytes); nothing when it is shorter than 48.
std::optional<StandardInformation> ParseStandardInformation(const std::uint8_t* value,
                                                            std::size_t size);

} // namespace ntfs
