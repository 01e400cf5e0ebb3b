// The NTFS structures the image reader decodes, on hand-made bytes: damaged input must give a
// failure, never a wrong value or a read past the bytes given.
#include "support/ntfs_image_format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ntfs::Extent;

// Writes the value's bytes in host order, which matches the little-endian volume layout on a
// little-endian machine. The type named at the call sets the width, whatever the argument's own
// type. memcpy allows unaligned offsets such as 0x0B. Nothing checks the range: at + sizeof v must
// lie within b.
template <typename T> void put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
}

// ---- boot sector --------------------------------------------------------------------------

std::vector<std::uint8_t> BootBytes(std::uint16_t bytesPerSector, std::uint8_t sectorsPerCluster,
                                    std::int8_t clustersPerRecord) {
    std::vector<std::uint8_t> b(512, 0);
    std::memcpy(&b[3], "NTFS    ", 8);
    put<std::uint16_t>(b, 0x0B, bytesPerSector);
    b[0x0D] = sectorsPerCluster;
    // This sector count and the table's start cluster below are the same in every case, and
    // GivesTheGeometryOrRejectsIt expects them back.
    put<std::uint64_t>(b, 0x28, 65535);
    put<std::uint64_t>(b, 0x30, 4);
    // The byte is signed: a positive value counts clusters per record, a negative one is a power
    // of two in bytes. So 2 with 512-byte clusters and -10 with any cluster size both give 1024.
    b[0x40] = std::uint8_t(clustersPerRecord);
    // The signature fills the last two of the 512 bytes, so a buffer of 511 cuts it off.
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

struct BootCase {
    const char* name;
    std::uint16_t bytesPerSector;
    std::uint8_t sectorsPerCluster;
    std::int8_t clustersPerRecord;
    std::uint32_t cluster, record; // 0: rejected
};

class BootSectorCase : public testing::TestWithParam<BootCase> {};

TEST_P(BootSectorCase, GivesTheGeometryOrRejectsIt) {
    const BootCase& c = GetParam();
    auto b = BootBytes(c.bytesPerSector, c.sectorsPerCluster, c.clustersPerRecord);
    auto s = ntfs::ParseBootSector(b.data(), b.size());
    // A zero cluster size marks a case to be rejected; its record size is then not looked at.
    if (c.cluster == 0) {
        EXPECT_FALSE(s);
        return;
    }
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytesPerCluster, c.cluster);
    EXPECT_EQ(s->fileRecordSize, c.record);
    EXPECT_EQ(s->mftCluster, 4u);
    EXPECT_EQ(s->totalSectors, 65535u);
}

// Sector counts above the plain range are negative exponents: 0xF4 is -12, so 4096 sectors of 512
// bytes make 2 MiB, while 0xF3 gives 8192 sectors, 4 MiB, which is refused. A record byte of -8
// would mean 256 bytes, which is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootSectorCase,
    testing::Values(BootCase{"Cluster4k", 512, 8, -10, 4096, 1024},
                    BootCase{"Cluster512", 512, 1, 2, 512, 1024},
                    BootCase{"Cluster64k", 512, 128, -10, 65536, 1024},
                    BootCase{"Sector4kRecord4k", 4096, 1, 1, 4096, 4096},
                    BootCase{"Cluster2MEncodedAsExponent", 512, 0xF4, -10, 2u << 20, 1024},
                    BootCase{"Cluster4MTooLarge", 512, 0xF3, -10, 0, 0},
                    BootCase{"ZeroSectorsPerCluster", 512, 0, -10, 0, 0},
                    BootCase{"SectorNotPowerOfTwo", 520, 8, -10, 0, 0},
                    BootCase{"RecordSizeZero", 512, 8, 0, 0, 0},
                    BootCase{"RecordTooSmall", 512, 8, -8, 0, 0}),
    [](const testing::TestParamInfo<BootCase>& i) { return std::string(i.param.name); });

TEST(BootSector, RejectsAnotherFileSystemOrAMissingSignatureOrShortBytes) {
    auto b = BootBytes(512, 8, -10);
    // The unchanged sector must parse first, so that each refusal below comes from the one thing
    // altered.
    ASSERT_TRUE(ntfs::ParseBootSector(b.data(), b.size()));
    EXPECT_FALSE(ntfs::ParseBootSector(b.data(), 511));
    auto other = b;
    std::memcpy(&other[3], "MSDOS5.0", 8);
    EXPECT_FALSE(ntfs::ParseBootSector(other.data(), other.size()));
    auto unsigned_ = b;
    unsigned_[511] = 0;
    EXPECT_FALSE(ntfs::ParseBootSector(unsigned_.data(), unsigned_.size()));
}

// ---- update-sequence fix-ups ----------------------------------------------------------------

// A record of `size` bytes protected the way the volume writes it: every 512-byte stride ends in
// the update sequence number, and the bytes it replaced are kept in the array at 0x30.
std::vector<std::uint8_t> Protected(std::size_t size) {
    std::vector<std::uint8_t> r(size);
    // Filler that leaves 0xF5 0xFC at every stride end, different from the sequence number, so a
    // fix-up that restores nothing shows up in the comparison.
    for (std::size_t i = 0; i < size; ++i)
        r[i] = std::uint8_t(i * 7 + 3);
    std::memcpy(&r[0], "FILE", 4);
    const std::size_t strides = size / 512;
    put<std::uint16_t>(r, 4, 0x30);
    // One more than the strides, because the first slot holds the sequence number itself: 1024
    // bytes have two strides and a count of 3.
    put<std::uint16_t>(r, 6, std::uint16_t(strides + 1));
    put<std::uint16_t>(r, 0x30, 0x4A5B);
    for (std::size_t i = 1; i <= strides; ++i) {
        // The bytes must be saved before the number overwrites them. For the first stride, bytes
        // 510 and 511 go to 0x32.
        std::memcpy(&r[0x30 + 2 * i], &r[i * 512 - 2], 2);
        put<std::uint16_t>(r, i * 512 - 2, 0x4A5B);
    }
    return r;
}

// The expected result of a fix-up, made from the same protected record so that header and array
// match too; only the stride ends are put back.
std::vector<std::uint8_t> Original(std::size_t size) {
    auto r = Protected(size);
    for (std::size_t i = 1; i <= size / 512; ++i)
        std::memcpy(&r[i * 512 - 2], &r[0x30 + 2 * i], 2);
    return r;
}

// The parameter is the record size in bytes.
class Fixups : public testing::TestWithParam<std::size_t> {};

TEST_P(Fixups, RestoreEveryStride) {
    auto r = Protected(GetParam());
    ASSERT_TRUE(ntfs::ApplyFixups(r.data(), r.size()));
    EXPECT_EQ(r, Original(GetParam()));
}

TEST_P(Fixups, FailOnATornStride) {
    for (std::size_t stride = 1; stride <= GetParam() / 512; ++stride) {
        auto r = Protected(GetParam());
        // Changes one bit of the number at a single stride end, in a new record each time, so a
        // check that looks only at the first stride fails this test.
        r[stride * 512 - 1] ^= 0x01;
        EXPECT_FALSE(ntfs::ApplyFixups(r.data(), r.size())) << "stride " << stride;
    }
}

TEST_P(Fixups, FailOnAnArrayThatDoesNotMatchTheRecord) {
    auto wrongCount = Protected(GetParam());
    // Leaves out the slot for the number itself: 2 instead of 3 for a 1024-byte record.
    put<std::uint16_t>(wrongCount, 6, std::uint16_t(GetParam() / 512));
    EXPECT_FALSE(ntfs::ApplyFixups(wrongCount.data(), wrongCount.size()));
    auto outside = Protected(GetParam());
    // Only one two-byte slot fits between this offset and the end, so the array would run past the
    // record.
    put<std::uint16_t>(outside, 4, std::uint16_t(GetParam() - 2));
    EXPECT_FALSE(ntfs::ApplyFixups(outside.data(), outside.size()));
    auto odd = Protected(GetParam());
    // An odd offset would put the two-byte slots off their alignment.
    put<std::uint16_t>(odd, 4, 0x31);
    EXPECT_FALSE(ntfs::ApplyFixups(odd.data(), odd.size()));
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, Fixups, testing::Values(512u, 1024u, 4096u));

// ---- data runs ------------------------------------------------------------------------------

struct RunsCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // nullopt means the bytes must be refused; an empty vector means a valid list with no runs.
    std::optional<std::vector<Extent>> expected;
};

class DataRuns : public testing::TestWithParam<RunsCase> {};

TEST_P(DataRuns, Decode) {
    const RunsCase& c = GetParam();
    auto got = ntfs::DecodeDataRuns(c.bytes.data(), c.bytes.size(), 0);
    // Compared first, so that when got holds a list, expected holds one too and can be
    // dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(*got, *c.expected);
    }
}

// In a run's first byte the low digit is the size of the length field, the high digit the size of
// the offset field. Offsets are signed and relative to the previous run: 0xF0 is -16, so 0x60 is
// followed by 0x50. A sparse run has no offset field and leaves the base alone, so 0x10 after it
// still counts from 0x40. A lone 0x80 would be negative, hence its extra zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataRuns,
    testing::Values(
        RunsCase{"OneRun", {0x21, 0x18, 0x34, 0x56, 0x00}, std::vector<Extent>{{0, 0x18, 0x5634}}},
        RunsCase{"BackwardsOffset",
                 {0x11, 0x30, 0x60, 0x11, 0x10, 0xF0, 0x00},
                 std::vector<Extent>{{0, 0x30, 0x60}, {0x30, 0x10, 0x50}}},
        RunsCase{"SparseRun",
                 {0x11, 0x08, 0x40, 0x01, 0x04, 0x11, 0x08, 0x10, 0x00},
                 std::vector<Extent>{{0, 8, 0x40}, {8, 4, 0, true}, {12, 8, 0x50}}},
        RunsCase{"HighBitOffsetNeedsASignByte",
                 {0x21, 0x01, 0x80, 0x00, 0x00},
                 std::vector<Extent>{{0, 1, 0x80}}},
        RunsCase{"Empty", {0x00}, std::vector<Extent>{}},
        RunsCase{"CutShort", {0x21, 0x18, 0x34}, std::nullopt},
        RunsCase{"NoTerminator", {0x11, 0x08, 0x40}, std::nullopt},
        RunsCase{"ZeroLength", {0x11, 0x00, 0x40, 0x00}, std::nullopt},
        RunsCase{"NegativeLength", {0x11, 0xFF, 0x40, 0x00}, std::nullopt},
        RunsCase{"NoLengthField", {0x10, 0x40, 0x00}, std::nullopt},
        RunsCase{"ClusterBelowZero", {0x11, 0x10, 0xF0, 0x00}, std::nullopt}),
    [](const testing::TestParamInfo<RunsCase>& i) { return std::string(i.param.name); });

// ---- file records and their attributes --------------------------------------------------------

// A 1024-byte record (fix-ups already applied) with the given attributes after the header.
std::vector<std::uint8_t> Record(const std::vector<std::vector<std::uint8_t>>& attributes,
                                 std::uint16_t flags = ntfs::kRecordInUse) {
    std::vector<std::uint8_t> r(1024, 0);
    std::memcpy(&r[0], "FILE", 4);
    put<std::uint16_t>(r, 0x10, 3);
    // The first attribute's offset is a multiple of 8, and Resident pads to 8, so each attribute
    // made by it starts aligned. Attributes and end marker together must fit in the 1024 bytes;
    // nothing here checks that.
    put<std::uint16_t>(r, 0x14, 0x38);
    put<std::uint16_t>(r, 0x16, flags);
    std::size_t pos = 0x38;
    for (const auto& a : attributes) {
        std::memcpy(&r[pos], a.data(), a.size());
        pos += a.size();
    }
    put<std::uint32_t>(r, pos, 0xFFFFFFFF);
    // The bytes in use include the end marker and four bytes after it. With one 96-byte attribute,
    // pos is 152 and the field holds 160.
    put<std::uint32_t>(r, 0x18, std::uint32_t(pos + 8));
    return r;
}

std::vector<std::uint8_t> Resident(std::uint32_t type, const std::vector<std::uint8_t>& value) {
    // A 24-byte header plus the value, rounded up to 8: a 68-byte value needs 92 bytes and gets
    // 96.
    std::vector<std::uint8_t> a((24 + value.size() + 7) & ~std::size_t(7), 0);
    put<std::uint32_t>(a, 0, type);
    put<std::uint32_t>(a, 4, std::uint32_t(a.size()));
    // The exact value size, without the padding that the attribute length above includes.
    put<std::uint32_t>(a, 16, std::uint32_t(value.size()));
    put<std::uint16_t>(a, 20, 24);
    std::memcpy(&a[24], value.data(), value.size());
    return a;
}

std::vector<std::uint8_t> FileNameValue(std::uint64_t parent, std::uint8_t nameSpace,
                                        std::u16string_view name) {
    // The fixed part takes 0x42 bytes, then each UTF-16 unit two. The length at 0x40 is one byte
    // counting units, so a name may have at most 255.
    std::vector<std::uint8_t> v(0x42 + 2 * name.size(), 0);
    put<std::uint64_t>(v, 0, parent);
    v[0x40] = std::uint8_t(name.size());
    v[0x41] = nameSpace;
    for (std::size_t i = 0; i < name.size(); ++i)
        put<std::uint16_t>(v, 0x42 + 2 * i, name[i]);
    return v;
}

TEST(FileRecord, ReadsHeaderStandardInformationAndEveryName) {
    // The 72-byte form reaches past the USN at 0x40, unlike the 48-byte one in
    // ShortStandardInformationHasNoUsn.
    std::vector<std::uint8_t> si(72, 0);
    put<std::uint32_t>(si, 0x20, 0x26);
    put<std::uint32_t>(si, 0x34, 0x105);
    put<std::uint64_t>(si, 0x40, 0x88);
    auto r =
        Record({Resident(ntfs::kAttrStandardInformation, si),
                Resident(ntfs::kAttrFileName,
                         FileNameValue(0x0005000000000005, ntfs::kNamespaceDos, u"LONGNA~1")),
                Resident(ntfs::kAttrFileName,
                         FileNameValue(0x0002000000000040, ntfs::kNamespaceWin32, u"长名字 😀"))},
               ntfs::kRecordInUse | ntfs::kRecordIsDirectory);
    auto rec = ntfs::ParseFileRecord(r.data(), r.size());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->header.sequence, 3u);
    EXPECT_EQ(rec->header.flags, ntfs::kRecordInUse | ntfs::kRecordIsDirectory);
    ASSERT_EQ(rec->attributes.size(), 3u);
    auto s = ntfs::ParseStandardInformation(rec->attributes[0].value, rec->attributes[0].valueSize);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fileAttributes, 0x26u);
    EXPECT_EQ(s->securityId, 0x105u);
    EXPECT_EQ(s->usn, 0x88u);
    // Index 2 is the Win32 name, after the standard information and the DOS name. Its parent must
    // come back whole, with sequence 2 in the top 16 bits and record 0x40 below, and its emoji
    // takes two UTF-16 units.
    auto f = ntfs::ParseFileName(rec->attributes[2].value, rec->attributes[2].valueSize);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->parent, 0x0002000000000040u);
    EXPECT_EQ(f->nameSpace, ntfs::kNamespaceWin32);
    EXPECT_EQ(f->name, u"长名字 😀");
}

TEST(FileRecord, ShortStandardInformationHasNoUsn) {
    // Ends before the security id at 0x34 and the USN at 0x40, so the USN reads as 0. One byte
    // less is refused.
    std::vector<std::uint8_t> si(48, 0);
    put<std::uint32_t>(si, 0x20, 0x20);
    auto s = ntfs::ParseStandardInformation(si.data(), si.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fileAttributes, 0x20u);
    EXPECT_EQ(s->usn, 0u);
    EXPECT_FALSE(ntfs::ParseStandardInformation(si.data(), 47));
}

TEST(FileRecord, RejectsANameLongerThanItsValue) {
    auto v = FileNameValue(5, ntfs::kNamespacePosix, u"abc");
    EXPECT_TRUE(ntfs::ParseFileName(v.data(), v.size()));
    // The value is 72 bytes, so 71 cuts the last letter in half; 0x41 bytes stop just before the
    // namespace byte.
    EXPECT_FALSE(ntfs::ParseFileName(v.data(), v.size() - 1));
    EXPECT_FALSE(ntfs::ParseFileName(v.data(), 0x41));
}

TEST(FileRecord, RejectsAttributesThatLeaveTheBytesInUse) {
    // Its single attribute spans bytes 56 to 152. Every copy below damages one field of this
    // accepted record.
    auto good = Record({Resident(ntfs::kAttrFileName, FileNameValue(5, 1, u"x"))});
    ASSERT_TRUE(ntfs::ParseFileRecord(good.data(), good.size()));

    auto notFile = good;
    std::memcpy(&notFile[0], "BAAD", 4);
    EXPECT_FALSE(ntfs::ParseFileRecord(notFile.data(), notFile.size()));

    auto longAttribute = good;
    // The attribute's length field now says 4096, more than the whole record.
    put<std::uint32_t>(longAttribute, 0x38 + 4, 0x1000);
    EXPECT_FALSE(ntfs::ParseFileRecord(longAttribute.data(), longAttribute.size()));

    auto zeroLength = good; // would never advance
    put<std::uint32_t>(zeroLength, 0x38 + 4, 0);
    EXPECT_FALSE(ntfs::ParseFileRecord(zeroLength.data(), zeroLength.size()));

    auto valueOutside = good;
    // A 512-byte value would still end inside the 1024-byte buffer, at 592, but far outside its
    // 96-byte attribute, so checking against the buffer alone is not enough.
    put<std::uint32_t>(valueOutside, 0x38 + 16, 0x200);
    EXPECT_FALSE(ntfs::ParseFileRecord(valueOutside.data(), valueOutside.size()));

    auto noEnd = good; // the bytes in use end inside the first attribute
    put<std::uint32_t>(noEnd, 0x18, 0x38 + 8);
    EXPECT_FALSE(ntfs::ParseFileRecord(noEnd.data(), noEnd.size()));

    auto inUseTooLarge = good;
    // Claims more bytes in use than the 1024 the caller passed.
    put<std::uint32_t>(inUseTooLarge, 0x18, 2048);
    EXPECT_FALSE(ntfs::ParseFileRecord(inUseTooLarge.data(), inUseTooLarge.size()));
}

} // namespace
