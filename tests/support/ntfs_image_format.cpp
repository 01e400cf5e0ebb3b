/*
 * Decodes the on-disk NTFS structures from byte buffers, with no file access. A caller parses the
 * boot sector for the sizes, restores a record's sector ends with the fix-ups, and only then
 * parses the record into attributes. Those attributes hold pointers into the caller's buffer,
 * which feed the run, file name and standard information decoders. Sizes and offsets read from the
 * buffer are checked against its bounds before use, and a structure that does not fit gives an
 * empty optional or false.
 */
#include "support/ntfs_image_format.h"

#include <cstring>

namespace ntfs {

namespace {

// Copying avoids unaligned access, as fields may lie at any address. The bytes are taken in the
// host's order, so the little-endian disk fields need a little-endian host.
template <typename T> T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool isPowerOfTwo(std::uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Clusters-per-record fields: a positive count of clusters, or a negative power of two in bytes
// when a record is smaller than a cluster.
std::optional<std::uint32_t> recordSize(std::int8_t field, std::uint32_t bytesPerCluster) {
    if (field > 0) return std::uint32_t(field) * bytesPerCluster;
    // A field of -10 gives 1 << 10 = 1024 bytes whatever the cluster size, while a field of 1 with
    // 4096-byte clusters gives 4096. The bound of -31 keeps the shift within 32 bits.
    if (field < 0 && field >= -31) return std::uint32_t(1) << -field;
    return std::nullopt;
}

} // namespace

std::optional<BootSector> ParseBootSector(const std::uint8_t* b, std::size_t size) {
    if (size < 512) return std::nullopt;
    if (std::memcmp(b + 3, "NTFS    ", 8) != 0) return std::nullopt;
    if (b[510] != 0x55 || b[511] != 0xAA) return std::nullopt;
    BootSector s;
    s.bytesPerSector = load<std::uint16_t>(b + 0x0B);
    if (!isPowerOfTwo(s.bytesPerSector) || s.bytesPerSector < 256 || s.bytesPerSector > 4096)
        return std::nullopt;
    // Up to 128 sectors per cluster the byte is the count; larger clusters store 256 - log2(count).
    const std::uint8_t spc = b[0x0D];
    std::uint64_t sectorsPerCluster = spc <= 0x80 ? spc : std::uint64_t(1) << (256 - spc);
    // The power-of-two test also rejects a count of 0, and the largest cluster accepted is 2 MiB.
    if (!isPowerOfTwo(sectorsPerCluster) || sectorsPerCluster * s.bytesPerSector > (2u << 20))
        return std::nullopt;
    s.bytesPerCluster = std::uint32_t(sectorsPerCluster * s.bytesPerSector);
    auto rs = recordSize(std::int8_t(b[0x40]), s.bytesPerCluster);
    if (!rs || !isPowerOfTwo(*rs) || *rs < 512 || *rs > 65536) return std::nullopt;
    s.fileRecordSize = *rs;
    s.totalSectors = load<std::uint64_t>(b + 0x28);
    s.mftCluster = load<std::uint64_t>(b + 0x30);
    return s;
}

// NTFS replaces the last two bytes of each 512-byte stride with a sequence number and keeps the
// real bytes in an array. This checks each stride end and puts the real bytes back in place. It
// must run once per buffer, before parsing: a second run would compare restored data with the
// sequence number. On false, earlier strides may already be restored.
bool ApplyFixups(std::uint8_t* record, std::size_t size) {
    constexpr std::size_t kStride = 512;
    if (size < kStride || size % kStride != 0) return false;
    const std::size_t offset = load<std::uint16_t>(record + 4);
    const std::size_t count = load<std::uint16_t>(record + 6);
    // The array holds the sequence number, then one saved pair per stride.
    if (count != size / kStride + 1) return false;
    // The offset is compared with the size first, so that the unsigned subtraction cannot wrap.
    if (offset < 8 || offset % 2 != 0 || offset > size || 2 * count > size - offset) return false;
    const std::uint8_t* array = record + offset;
    for (std::size_t i = 1; i < count; ++i) {
        std::uint8_t* tail = record + i * kStride - 2;
        if (tail[0] != array[0] || tail[1] != array[1]) return false;
        tail[0] = array[2 * i];
        tail[1] = array[2 * i + 1];
    }
    return true;
}

// Each run starts with a byte whose low half is the size of the length field and whose high half
// is the size of the offset field. From firstVcn 0, the bytes 11 08 64 11 04 F6 00 give 8 clusters
// at lcn 100 and then 4 clusters at lcn 90 with vcn 8, since F6 is -10.
std::optional<std::vector<Extent>> DecodeDataRuns(const std::uint8_t* runs, std::size_t size,
                                                  std::uint64_t firstVcn) {
    std::vector<Extent> out;
    std::uint64_t vcn = firstVcn;
    std::int64_t lcn = 0;
    std::size_t pos = 0;
    while (pos < size && runs[pos] != 0) {
        const std::size_t lengthBytes = runs[pos] & 0x0F;
        const std::size_t offsetBytes = runs[pos] >> 4;
        ++pos;
        if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8) return std::nullopt;
        if (lengthBytes + offsetBytes > size - pos) return std::nullopt;
        // Both fields are little-endian and signed; the offset is relative to the previous run.
        auto readSigned = [&](std::size_t n) {
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < n; ++i)
                v |= std::uint64_t(runs[pos + i]) << (8 * i);
            // Extends the sign of a short field: the single byte F6 becomes -10. Eight bytes
            // already fill the value, and a shift by 64 would be undefined.
            if (n < 8 && (runs[pos + n - 1] & 0x80)) v |= ~std::uint64_t(0) << (8 * n);
            pos += n;
            return std::int64_t(v);
        };
        // Each call moves pos past its field, so the length has to be read before the offset.
        const std::int64_t length = readSigned(lengthBytes);
        if (length <= 0) return std::nullopt;
        Extent e;
        e.vcn = vcn;
        e.length = std::uint64_t(length);
        // A run without an offset field is a hole. It leaves lcn alone, so the next offset counts
        // from the last run that has a place on disk.
        if (offsetBytes == 0) {
            e.sparse = true;
        } else {
            const std::int64_t delta = readSigned(offsetBytes);
            if ((delta < 0 && lcn < -delta) || (delta > 0 && lcn > INT64_MAX - delta))
                return std::nullopt;
            lcn += delta;
            e.lcn = std::uint64_t(lcn);
        }
        // Keeps the running virtual cluster number from wrapping around.
        if (e.length > UINT64_MAX - vcn) return std::nullopt;
        vcn += e.length;
        out.push_back(e);
    }
    if (pos >= size) return std::nullopt; // no terminating zero within the attribute
    return out;
}

// Walks the attributes from the header's first offset to the 0xFFFFFFFF end mark and returns
// nothing if any of them is malformed. The attributes point into r, so the buffer must outlive the
// result.
std::optional<ParsedRecord> ParseFileRecord(const std::uint8_t* r, std::size_t size) {
    if (size < 0x30 || std::memcmp(r, "FILE", 4) != 0) return std::nullopt;
    ParsedRecord out;
    out.header.sequence = load<std::uint16_t>(r + 0x10);
    out.header.flags = load<std::uint16_t>(r + 0x16);
    out.header.baseRecord = load<std::uint64_t>(r + 0x20);
    const std::size_t inUse = load<std::uint32_t>(r + 0x18);
    // Later bounds use the record's in-use size, so that size must itself lie within the buffer.
    if (inUse > size) return std::nullopt;
    std::size_t pos = load<std::uint16_t>(r + 0x14);
    for (;;) {
        // Testing pos first keeps inUse - pos from wrapping. Four bytes are enough for the end
        // mark; a real attribute needs the 16 checked below.
        if (pos > inUse || inUse - pos < 4) return std::nullopt;
        const std::uint32_t type = load<std::uint32_t>(r + pos);
        if (type == 0xFFFFFFFF) break;
        if (inUse - pos < 16) return std::nullopt;
        const std::size_t length = load<std::uint32_t>(r + pos + 4);
        // The minimum of 16 makes each step move forward, so a zero length cannot hold the loop in
        // place.
        if (length < 16 || length % 8 != 0 || length > inUse - pos) return std::nullopt;
        const std::uint8_t* a = r + pos;
        Attribute attr;
        attr.type = type;
        attr.nonResident = a[8] != 0;
        attr.nameUnits = a[9];
        const std::size_t nameOffset = load<std::uint16_t>(a + 10);
        if (attr.nameUnits != 0 &&
            (nameOffset > length || 2 * attr.nameUnits > length - nameOffset))
            return std::nullopt;
        if (!attr.nonResident) {
            // A resident attribute's header takes 24 bytes, and the value's size and offset are
            // read from it.
            if (length < 24) return std::nullopt;
            const std::size_t valueSize = load<std::uint32_t>(a + 16);
            const std::size_t valueOffset = load<std::uint16_t>(a + 20);
            if (valueOffset > length || valueSize > length - valueOffset) return std::nullopt;
            attr.value = a + valueOffset;
            attr.valueSize = valueSize;
        } else {
            // The non-resident header takes 64 bytes, which covers the data size field read at
            // offset 48.
            if (length < 64) return std::nullopt;
            attr.firstVcn = load<std::uint64_t>(a + 16);
            const std::size_t runsOffset = load<std::uint16_t>(a + 32);
            if (runsOffset > length) return std::nullopt;
            attr.runs = a + runsOffset;
            // The run list's own length is not stored, so it gets the rest of the attribute;
            // DecodeDataRuns stops at the terminating zero.
            attr.runsSize = length - runsOffset;
            attr.dataSize = load<std::uint64_t>(a + 48);
        }
        out.attributes.push_back(attr);
        pos += length;
    }
    return out;
}

std::optional<FileName> ParseFileName(const std::uint8_t* v, std::size_t size) {
    constexpr std::size_t kNameAt = 0x42;
    if (size < kNameAt) return std::nullopt;
    const std::size_t units = v[0x40];
    // The name starts at byte 66, so 5 units need a value of at least 76 bytes. The check above
    // keeps the subtraction from wrapping.
    if (2 * units > size - kNameAt) return std::nullopt;
    FileName f;
    f.parent = load<std::uint64_t>(v);
    f.nameSpace = v[0x41];
    f.name.resize(units);
    // Each unit is put together from its low and high byte, so this part does not depend on the
    // host's byte order.
    for (std::size_t i = 0; i < units; ++i)
        f.name[i] = char16_t(v[kNameAt + 2 * i] | (v[kNameAt + 2 * i + 1] << 8));
    return f;
}

std::optional<StandardInformation> ParseStandardInformation(const std::uint8_t* v,
                                                            std::size_t size) {
    if (size < 48) return std::nullopt;
    StandardInformation s;
    s.fileAttributes = load<std::uint32_t>(v + 0x20);
    // The shorter 48-byte form ends before the security id and usn, which then keep the values
    // StandardInformation starts with.
    if (size >= 72) {
        s.securityId = load<std::uint32_t>(v + 0x34);
        s.usn = load<std::uint64_t>(v + 0x40);
    }
    return s;
}

} // namespace ntfs
