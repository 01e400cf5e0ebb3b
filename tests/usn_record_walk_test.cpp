/*
 * Checks how scan::WalkJournalBuffer turns a raw USN journal buffer, an 8-byte next USN followed
 * by packed records, into JournalRecord values. Each test builds bytes with the sim builders,
 * damages them with Patch where needed, and passes them through Walk. What comes out is compared
 * with the fields that went in. One rule runs through the tests: a buffer is taken whole, its
 * records appended to what the caller's vector held, or it is refused and that vector stays as it
 * was.
 */
#include "platform/sim/usn_record_builder.h"
#include "scan/usn_record_walk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace {

using scan::JournalBufferStatus;
using sim::JournalBufferBuilder;
using sim::UsnRecordFields;

// The name is 14 UTF-16 units, so as a V2 record this takes 60 + 28 = 88 bytes, already a multiple
// of 8. kFolder's USN is 0x58 (88) further on for that reason.
const UsnRecordFields kFile{0x2000, 0x0003'0000'0000'0041, 0x0005'0000'0000'0005,
                            0x80000102u, 0x20, u"notes-2027.txt"};
const UsnRecordFields kFolder{0x2058, 0x0001'0000'0000'0042, 0x0005'0000'0000'0005, 0x00000100u,
                              0x10, u"新建文件夹"};

// Serves V2 and V3 alike, since both are expected to decode to the same 64-bit fields.
JournalRecord AsRecord(const UsnRecordFields& f) {
    return JournalRecord{f.usn, f.frn, f.parent, f.reason, f.attributes, f.name};
}

// Walks exactly `bytes` on the heap, so a read past them is a sanitizer report.
scan::JournalBufferWalk Walk(const std::vector<std::uint8_t>& bytes, std::vector<JournalRecord>& out) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return scan::WalkJournalBuffer(copy.get(), bytes.size(), out);
}

// Callers name T explicitly because it sets how many bytes are overwritten; a bare literal would
// write an int. The index is unchecked, so at + sizeof v must lie inside the vector. memcpy keeps
// this valid at unaligned offsets.
template <typename T> void Patch(std::vector<std::uint8_t>& b, std::size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
}

TEST(JournalBufferWalk, ReadsVersion2And3AndSkipsVersion4InBufferOrder) {
    UsnRecordFields range = kFile;
    range.usn = 0x2040;
    const auto bytes = JournalBufferBuilder(0x20B0)
                           .add(sim::UsnRecordV2(kFile))
                           .add(sim::UsnRecordV4(range))
                           .add(sim::UsnRecordV3(kFolder))
                           .bytes();
    // An entry already in the vector shows that the walk appends rather than clears. The V4 record
    // between the other two adds nothing to the vector or to walk.records, hence 2 records but 3
    // entries.
    std::vector<JournalRecord> out{JournalRecord{1, 2, 3, 4, 5, u"kept"}};
    const auto walk = Walk(bytes, out);
    EXPECT_EQ(walk.status, JournalBufferStatus::Ok);
    EXPECT_EQ(walk.nextUsn, 0x20B0);
    EXPECT_EQ(walk.records, 2u);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, u"kept");
    EXPECT_EQ(out[1], AsRecord(kFile));
    EXPECT_EQ(out[2], AsRecord(kFolder));
    EXPECT_TRUE(IsDirectoryRecord(out[2]));
    EXPECT_FALSE(IsDirectoryRecord(out[1]));
}

// A minor version may put fields before the name: the name is where FileNameOffset says.
TEST(JournalBufferWalk, FindsTheNameThroughItsOffset) {
    std::vector<std::uint8_t> record = sim::UsnRecordV2(UsnRecordFields{1, 2, 3, 4, 0, u""});
    record.resize(80, 0);
    // RecordLength has to follow the resize, and 80 keeps it a multiple of 8.
    Patch<std::uint32_t>(record, 0, 80);
    Patch<std::uint16_t>(record, 6, 1); // MinorVersion
    Patch<std::uint16_t>(record, sim::kV2FileNameLengthAt, 4);
    // The name moves from the usual offset 60 to 72 and ends at 72 + 4 = 76, inside the 80-byte
    // record. A reader that assumed 60 would miss it.
    Patch<std::uint16_t>(record, sim::kV2FileNameOffsetAt, 72);
    Patch<std::uint16_t>(record, 72, u'é');
    Patch<std::uint16_t>(record, 74, u'x');
    std::vector<JournalRecord> out;
    ASSERT_EQ(Walk(JournalBufferBuilder(9).add(record).bytes(), out).status, JournalBufferStatus::Ok);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, u"éx");
}

// Every cut of a good two-record buffer: only the cuts at a record's end are whole buffers; any
// other leaves part of a record, and the whole buffer is refused.
TEST(JournalBufferWalk, EveryCutOfABufferIsWholeOrRefused) {
    const auto full = JournalBufferBuilder(0x20B0).addV2(kFile).addV2(kFolder).bytes();
    // 8 + 88 = 96; the folder's 72 bytes then bring the full buffer to 168.
    const std::size_t firstEnd = 8 + sim::UsnRecordV2(kFile).size();
    // The bound is inclusive so that the uncut buffer is tried as well.
    for (std::size_t count = 0; count <= full.size(); ++count) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(count));
        std::vector<JournalRecord> out;
        const auto walk = Walk(cut, out);
        SCOPED_TRACE(count);
        if (count < 8) {
            EXPECT_EQ(walk.status, JournalBufferStatus::TooShort);
            EXPECT_TRUE(out.empty());
        } else if (count == 8 || count == firstEnd || count == full.size()) {
            EXPECT_EQ(walk.status, JournalBufferStatus::Ok);
            // A header with no records is a valid empty buffer. The next USN comes from that
            // header, so it is the same for each whole cut.
            EXPECT_EQ(out.size(), count == 8 ? 0u : count == firstEnd ? 1u : 2u);
            EXPECT_EQ(walk.nextUsn, 0x20B0);
        } else {
            EXPECT_EQ(walk.status, JournalBufferStatus::Malformed);
            EXPECT_TRUE(out.empty()) << "a buffer is taken whole or not at all";
        }
    }
}

struct BadBuffer {
    const char* what;
    std::vector<std::uint8_t> bytes;
    JournalBufferStatus status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadBuffer's namespace;
// without it a failure would print the struct as raw bytes.
void PrintTo(const BadBuffer& c, std::ostream* os) { *os << c.what; }

// The sound record comes first so that the walk has already met something worth keeping when it
// reaches the bad one.
std::vector<std::uint8_t> GoodThen(std::vector<std::uint8_t> second) {
    return JournalBufferBuilder(0x3000).addV2(kFile).add(second).bytes();
}

// Overwrites one field and leaves the vector's size alone, so a patched RecordLength disagrees
// with the bytes really there. A width other than 2 writes four bytes.
std::vector<std::uint8_t> V2With(std::size_t at, std::uint32_t value, int width) {
    std::vector<std::uint8_t> r = sim::UsnRecordV2(kFolder);
    if (width == 2) Patch<std::uint16_t>(r, at, std::uint16_t(value));
    else Patch<std::uint32_t>(r, at, value);
    return r;
}

std::vector<BadBuffer> BadBuffers() {
    // Lengths derived from this isolate one check each: 71 is odd, 68 is even but not a multiple
    // of 8, and 80 is aligned but runs past the end. Likewise a 14-byte name at 60 ends at 74,
    // beyond 72, while a 9-byte one would fit and fails only for being odd.
    const std::size_t folderLength = sim::UsnRecordV2(kFolder).size(); // 72
    // The first test accepts kFolder as V3 without these extra arguments, so they alone cause
    // WideReference. The two values set the lowest and the highest bit of a 64-bit half.
    std::vector<std::uint8_t> wideFrn = sim::UsnRecordV3(kFolder, 1, 0);
    std::vector<std::uint8_t> wideParent = sim::UsnRecordV3(kFolder, 0, 0x8000'0000'0000'0000ull);
    std::vector<std::uint8_t> shortV3 = sim::UsnRecordV3(kFolder);
    Patch<std::uint32_t>(shortV3, 0, 72); // shorter than a V3's fixed part
    return {
        {"one byte", {0x01}, JournalBufferStatus::TooShort},
        {"seven bytes", std::vector<std::uint8_t>(7, 0), JournalBufferStatus::TooShort},
        {"a record's first 7 bytes", GoodThen({0x48, 0, 0, 0, 2, 0, 0}), JournalBufferStatus::Malformed},
        {"RecordLength 0", GoodThen(V2With(0, 0, 4)), JournalBufferStatus::Malformed},
        {"RecordLength 4", GoodThen(V2With(0, 4, 4)), JournalBufferStatus::Malformed},
        {"RecordLength odd", GoodThen(V2With(0, std::uint32_t(folderLength - 1), 4)),
         JournalBufferStatus::Malformed},
        {"RecordLength not a multiple of 8", GoodThen(V2With(0, std::uint32_t(folderLength - 4), 4)),
         JournalBufferStatus::Malformed},
        {"RecordLength past the buffer", GoodThen(V2With(0, std::uint32_t(folderLength + 8), 4)),
         JournalBufferStatus::Malformed},
        {"RecordLength 0xFFFFFFF8", GoodThen(V2With(0, 0xFFFFFFF8u, 4)), JournalBufferStatus::Malformed},
        {"V2 shorter than its fixed part", GoodThen(V2With(0, 56, 4)), JournalBufferStatus::Malformed},
        {"odd name length", GoodThen(V2With(sim::kV2FileNameLengthAt, 9, 2)), JournalBufferStatus::Malformed},
        {"name past its record", GoodThen(V2With(sim::kV2FileNameLengthAt, 14, 2)),
         JournalBufferStatus::Malformed},
        {"name offset inside the fixed part", GoodThen(V2With(sim::kV2FileNameOffsetAt, 58, 2)),
         JournalBufferStatus::Malformed},
        {"name offset past the record", GoodThen(V2With(sim::kV2FileNameOffsetAt, 0xFFFF, 2)),
         JournalBufferStatus::Malformed},
        {"V3 shorter than its fixed part", GoodThen(shortV3), JournalBufferStatus::Malformed},
        {"version 0", GoodThen(V2With(sim::kV2MajorVersionAt, 0, 2)), JournalBufferStatus::UnknownVersion},
        {"version 1", GoodThen(V2With(sim::kV2MajorVersionAt, 1, 2)), JournalBufferStatus::UnknownVersion},
        {"version 5", GoodThen(V2With(sim::kV2MajorVersionAt, 5, 2)), JournalBufferStatus::UnknownVersion},
        {"version 0xFFFF", GoodThen(V2With(sim::kV2MajorVersionAt, 0xFFFF, 2)),
         JournalBufferStatus::UnknownVersion},
        {"V3 file id over 64 bits", GoodThen(wideFrn), JournalBufferStatus::WideReference},
        {"V3 parent id over 64 bits", GoodThen(wideParent), JournalBufferStatus::WideReference},
    };
}

struct JournalBufferWalkBad : testing::TestWithParam<BadBuffer> {};

TEST_P(JournalBufferWalkBad, RefusesTheWholeBuffer) {
    std::vector<JournalRecord> out{JournalRecord{7, 8, 9, 0, 0, u"before"}};
    const auto walk = Walk(GetParam().bytes, out);
    EXPECT_EQ(walk.status, GetParam().status);
    EXPECT_EQ(walk.records, 0u);
    // Stops the test here if the size is wrong, before out[0] is read.
    ASSERT_EQ(out.size(), 1u) << "the good record before it is not kept either";
    EXPECT_EQ(out[0].name, u"before");
}

INSTANTIATE_TEST_SUITE_P(Table, JournalBufferWalkBad, testing::ValuesIn(BadBuffers()),
                         [](const testing::TestParamInfo<BadBuffer>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "RecordLength 0" becomes RecordLength_0. Descriptions must still
                             // differ after this, as GoogleTest rejects duplicates. The cast
                             // matters because isalnum is undefined for negative char values.
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
