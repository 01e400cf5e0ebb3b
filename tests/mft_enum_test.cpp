/*
 * Runs the volume scan against a simulated volume, both as MFTEnumFiles, which fills two lists,
 * and as MFTEnumFilesCallback, which streams entries to a function; the last part walks single
 * buffers with scan::WalkEnumBuffer. A volume test builds raw buffers with EnumBufferBuilder, puts
 * them in a shared SimVolumeState, sets a failure if it wants one, and installs the state under a
 * drive letter before it scans. The same state then tells what the scan did: the inputs of its
 * enumeration calls and how often it opened and closed the volume. Streamed entries land in
 * file-wide globals, which have to be cleared before each scan.
 */
#include "platform/sim/sim_volume.h"
#include "scan/enum_buffer_walk.h"
#include "scan/uMFTSearchFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using sim::EnumBufferBuilder;
using sim::SimVolumeInstall;
using sim::SimVolumeState;
using Stage = SimVolumeState::Stage;

// Each inner vector answers one enumeration call; the call after the last one ends the table. The
// test keeps its pointer to the state, so it can set failures before the scan and read the
// counters after it.
std::shared_ptr<SimVolumeState> VolumeWith(std::vector<std::vector<std::uint8_t>> buffers) {
    auto s = std::make_shared<SimVolumeState>();
    s->buffers = std::move(buffers);
    return s;
}

// Collects what the streaming scan delivers; the callback type carries no context.
std::vector<TFileInfo> g_seen;
// Zero lets every entry through; n makes Collect throw on the nth entry.
int g_throwAt = 0;
// The entry is stored before the throw, so with g_throwAt at 10 the list ends with 10 entries, not
// 9.
void Collect(const TFileInfo& e) {
    g_seen.push_back(e);
    if (g_throwAt != 0 && int(g_seen.size()) == g_throwAt) throw std::runtime_error("callback");
}

// The globals outlive a test, so each test on this fixture starts by resetting them.
struct StreamingScan : testing::Test {
    void SetUp() override {
        g_seen.clear();
        g_throwAt = 0;
    }
};

// One buffer with two folders and a file between them; the file's parent is the reference of the
// first folder. The header is the 64-bit start for the next enumeration call, so tests vary it to
// steer the scan while the three records stay the same. Attributes 0x16 still mean a folder,
// because bit 0x10 is set among others.
std::vector<std::uint8_t> ThreeRecords(std::uint64_t header) {
    return EnumBufferBuilder(header)
        .add(u"Windows", 0x10, 0x0001'0000'0000'0040, 0x0005'0000'0000'0005)
        .add(u"文件.txt", 0x20, 0x0002'0000'0000'0041, 0x0001'0000'0000'0040)
        .add(u"System Volume Information", 0x16, 0x0001'0000'0000'0042, 0x0005'0000'0000'0005)
        .bytes();
}

TEST(MFTEnumFiles, SortsEntriesIntoTheTwoListsInBufferOrder) {
    // The record in the second buffer has attributes 0x400 without the folder bit, so it belongs
    // with the files, after the file of the first buffer.
    auto s = VolumeWith({ThreeRecords(0x43),
                         EnumBufferBuilder(0x50).add(u"b", 0x400, 0x44, 0x40).bytes()});
    SimVolumeInstall install(u'C', s);
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(MFTEnumFiles(u'C', files, dirs));
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(files[0], (TFileInfo1{u"文件.txt", 0x0002'0000'0000'0041, 0x0001'0000'0000'0040}));
    EXPECT_EQ(files[1], (TFileInfo1{u"b", 0x44, 0x40}));
    EXPECT_EQ(dirs[0].strFileName, u"Windows");
    EXPECT_EQ(dirs[1].strFileName, u"System Volume Information");
    // There is no backslash after the colon: that names the volume itself, whereas one at the end
    // would name its root folder.
    EXPECT_EQ(s->openedPaths.front(), u"\\\\.\\C:");
    EXPECT_EQ(s->closed, 1);
}

TEST(MFTEnumFiles, EachHeaderBecomesTheNextStartAndTheUsnsStay) {
    // The second header uses the top bits, so a start that was cut to 32 bits on its way into the
    // next call would show up.
    auto s = VolumeWith({ThreeRecords(0x1111), ThreeRecords(0xFFFF'0000'0000'2222ull)});
    s->nextUsn = 0x0000'1234'5678'9ABCLL;
    SimVolumeInstall install(u'D', s);
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(MFTEnumFiles(u'D', files, dirs));
    ASSERT_EQ(s->enumInputs.size(), 3u); // two buffers, then the call that ends the table
    EXPECT_EQ(s->enumInputs[0].startFileReferenceNumber, 0u);
    EXPECT_EQ(s->enumInputs[1].startFileReferenceNumber, 0x1111u);
    EXPECT_EQ(s->enumInputs[2].startFileReferenceNumber, 0xFFFF'0000'0000'2222ull);
    for (const auto& in : s->enumInputs) {
        // The USN range is the same on every call, from 0 to the journal's next USN; only the
        // start reference moves. A changed range in the middle of a scan would filter later
        // records differently from earlier ones.
        EXPECT_EQ(in.lowUsn, 0);
        EXPECT_EQ(in.highUsn, 0x0000'1234'5678'9ABCLL);
    }
    EXPECT_EQ(s->journalCreateInput.size(), 2u);
    // The partition is checked before the journal is touched, so a volume of the wrong kind is
    // refused without a journal being created on it.
    EXPECT_EQ(s->stagesSeen.front(), Stage::PartitionQuery);
}

// One row is a fault or a partition setting, with the outcome that both forms of the scan must
// share.
struct FailureCase {
    const char* name;
    Stage failAt;
    std::uint8_t partitionType;
    std::uint8_t recognized;
    bool result;
    // Entries in both lists together, or entries passed to the callback.
    std::size_t delivered;
    // Closes in one scan: 0 when the open itself failed, otherwise 1.
    int closed;
    std::uint32_t code = platform::kErrorGenFailure; // what the failing call reports
};

class ScanFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ScanFailure, EndsAsTheTableSaysAndAlwaysClosesWhatItOpened) {
    const FailureCase& c = GetParam();
    auto s = VolumeWith({ThreeRecords(0x43)});
    s->failAt = c.failAt;
    // Picks the first enumeration call for the rows whose stage is Enum.
    s->failAtEnumCall = 1;
    s->partitionType = c.partitionType;
    s->recognizedPartition = c.recognized;
    s->failCode = c.code;
    SimVolumeInstall install(u'C', s);
    Tfileinfos1 files, dirs;
    // Entries left from before must go even when the scan fails: a failing row expects 0 in total,
    // and the successful one expects 3, not 5.
    files.push_back({u"old", 1, 1});
    dirs.push_back({u"old", 2, 2});
    EXPECT_EQ(MFTEnumFiles(u'C', files, dirs), c.result);
    EXPECT_EQ(files.size() + dirs.size(), c.delivered);
    EXPECT_EQ(s->closed, c.closed);
    EXPECT_EQ(s->opened, s->closed);

    g_seen.clear();
    // The state goes on counting over both scans, so the second one is judged by the difference.
    auto before = s->closed;
    EXPECT_EQ(MFTEnumFilesCallback(u'C', Collect), c.result);
    EXPECT_EQ(g_seen.size(), c.delivered);
    EXPECT_EQ(s->closed - before, c.closed);
}

// The two rows that fail at the first enumeration call differ only in the code. End of file there
// means an empty table, hence true with 0 entries; code 1117 at the same call is a failure. A
// partition has to be both recognized and of type 7: either value alone being wrong ends the scan
// after the open, with one close.
INSTANTIATE_TEST_SUITE_P(
    Stages, ScanFailure,
    testing::Values(FailureCase{"open", Stage::Open, 7, 1, false, 0, 0},
                    FailureCase{"partition_query", Stage::PartitionQuery, 7, 1, false, 0, 1},
                    FailureCase{"not_recognized", Stage::None, 7, 0, false, 0, 1},
                    FailureCase{"fat32", Stage::None, 0x0C, 1, false, 0, 1},
                    FailureCase{"journal_create", Stage::JournalCreate, 7, 1, false, 0, 1},
                    FailureCase{"journal_query", Stage::JournalQuery, 7, 1, false, 0, 1},
                    FailureCase{"first_enum_call", Stage::Enum, 7, 1, true, 0, 1,
                                platform::kErrorHandleEof},
                    FailureCase{"first_enum_call_device_error", Stage::Enum, 7, 1, false, 0, 1,
                                1117},
                    FailureCase{"none", Stage::None, 7, 1, true, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The volume sits behind C while the scan asks for Q, so nothing is opened. The lists are emptied
// all the same, and a caller cannot mistake old entries for the result.
TEST(MFTEnumFiles, LetterWithNoVolumeEmptiesBothLists) {
    auto s = VolumeWith({ThreeRecords(0x43)});
    SimVolumeInstall install(u'C', s);
    Tfileinfos1 files, dirs;
    files.push_back({u"x", 1, 1});
    dirs.push_back({u"y", 2, 2});
    EXPECT_FALSE(MFTEnumFiles(u'Q', files, dirs));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(dirs.empty());
    EXPECT_EQ(s->opened, 0);
}

// The third enumeration call fails with `code`: only ERROR_HANDLE_EOF says that the table is
// done; any other code cuts the scan short, and a scan cut short reports false.
struct CutCase {
    const char* name;
    std::uint32_t code;
    bool result;
};

class EnumerationEndingMidway : public testing::TestWithParam<CutCase> {};

TEST_P(EnumerationEndingMidway, OnlyTheEndOfTheTableIsASuccess) {
    const CutCase& c = GetParam();
    auto s = VolumeWith({ThreeRecords(0x43), ThreeRecords(0x50), ThreeRecords(0x60)});
    s->failAt = Stage::Enum;
    // The first two calls deliver 3 entries each, which gives the 6 expected below; the third
    // buffer is never handed out.
    s->failAtEnumCall = 3;
    s->failCode = c.code;
    SimVolumeInstall install(u'C', s);
    Tfileinfos1 files, dirs;
    EXPECT_EQ(MFTEnumFiles(u'C', files, dirs), c.result);
    EXPECT_EQ(files.size() + dirs.size(), 6u) << "the buffers before the failure are delivered";
    EXPECT_EQ(s->enumInputs.size(), 3u);
    EXPECT_EQ(s->closed, 1);

    // This suite is not built on StreamingScan, so it resets the globals itself.
    g_seen.clear();
    g_throwAt = 0;
    EXPECT_EQ(MFTEnumFilesCallback(u'C', Collect), c.result);
    EXPECT_EQ(g_seen.size(), 6u);
    // Both scans ran on the same state, each with one close.
    EXPECT_EQ(s->closed, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EnumerationEndingMidway,
    testing::Values(CutCase{"end_of_table", platform::kErrorHandleEof, true},
                    CutCase{"device_error", 1117, false},     // ERROR_IO_DEVICE
                    CutCase{"volume_dismounted", 21, false},  // ERROR_NOT_READY
                    CutCase{"no_resources", 1450, false},     // ERROR_NO_SYSTEM_RESOURCES
                    CutCase{"out_of_memory", 8, false},       // ERROR_NOT_ENOUGH_MEMORY
                    CutCase{"general_failure", platform::kErrorGenFailure, false},
                    CutCase{"buffer_too_small", platform::kErrorInsufficientBuffer, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Buffers whose header gives no way forward end the scan as failed instead of reading the same
// records again and again; what came before them is delivered, they themselves are not.
struct HeaderCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> buffers;
    bool result;
    std::size_t delivered;
    // Enumeration calls made, including the one that ends the scan.
    std::size_t calls;
};

class EnumHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(EnumHeaders, OnlyAHeaderThatMovesTheStartForwardGoesOn) {
    const HeaderCase& c = GetParam();
    auto s = VolumeWith(c.buffers);
    SimVolumeInstall install(u'C', s);
    Tfileinfos1 files, dirs;
    EXPECT_EQ(MFTEnumFiles(u'C', files, dirs), c.result);
    EXPECT_EQ(files.size() + dirs.size(), c.delivered);
    EXPECT_EQ(s->enumInputs.size(), c.calls);
    EXPECT_EQ(s->closed, 1);

    g_seen.clear();
    g_throwAt = 0;
    EXPECT_EQ(MFTEnumFilesCallback(u'C', Collect), c.result);
    EXPECT_EQ(g_seen.size(), c.delivered);
}

// A header has to be greater than the start just used. With 0x43 twice, the first call starts at 0
// and moves to 0x43; the second header equals that start, so the scan fails after 2 calls with 3
// entries. A first header of 0 fails at once, since 0 is the first start. A header without records
// still moves on, so three buffers and the ending call make 4. The comparison is unsigned: as a
// signed number 0x8000000000000001 would be negative and look like a step back.
INSTANTIATE_TEST_SUITE_P(
    Buffers, EnumHeaders,
    testing::Values(
        HeaderCase{"same_header_again", {ThreeRecords(0x43), ThreeRecords(0x43)}, false, 3, 2},
        HeaderCase{"header_going_back", {ThreeRecords(0x43), ThreeRecords(0x42)}, false, 3, 2},
        HeaderCase{"first_header_zero", {ThreeRecords(0)}, false, 0, 1},
        HeaderCase{"no_room_for_the_header",
                   {ThreeRecords(0x43), std::vector<std::uint8_t>(7, 0xFF)}, false, 3, 2},
        HeaderCase{"nothing_returned", {std::vector<std::uint8_t>()}, false, 0, 1},
        HeaderCase{"header_alone_moves_on",
                   {ThreeRecords(0x43), EnumBufferBuilder(0x44).bytes(), ThreeRecords(0x50)},
                   true, 6, 4},
        HeaderCase{"top_bit_headers_move_on",
                   {ThreeRecords(0x43), ThreeRecords(0x8000'0000'0000'0001ull)}, true, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingScan, DeliversEveryEntryWithAnExactFolderFlag) {
    auto s = VolumeWith({ThreeRecords(0x43)});
    SimVolumeInstall install(u'C', s);
    ASSERT_TRUE(MFTEnumFilesCallback(u'C', Collect));
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_TRUE(g_seen[0].bDirectory);
    EXPECT_FALSE(g_seen[1].bDirectory);
    EXPECT_TRUE(g_seen[2].bDirectory);
    EXPECT_EQ(g_seen[1].strFileName, u"文件.txt") << "a copied name outlives the callback";
    EXPECT_EQ(g_seen[2].ParentFileReferenceNumber, 0x0005'0000'0000'0005u);
}

// Without a callback the entries go nowhere, but the scan still reads both buffers and makes the
// call that ends the table, so its result still tells whether the volume could be read to the end.
TEST_F(StreamingScan, NullCallbackReadsTheWholeVolume) {
    auto s = VolumeWith({ThreeRecords(0x43), ThreeRecords(0x50)});
    SimVolumeInstall install(u'C', s);
    EXPECT_TRUE(MFTEnumFilesCallback(u'C', nullptr));
    EXPECT_EQ(s->enumInputs.size(), 3u);
    EXPECT_EQ(s->closed, 1);
}

// The tenth of 15 records throws, in the middle of the first buffer. The exception reaches the
// caller, the handle is closed on the way out, and the second buffer is not asked for.
TEST_F(StreamingScan, ThrowingCallbackEndsTheScanWithTheHandleClosed) {
    EnumBufferBuilder b(0x99);
    for (int i = 0; i < 15; ++i) b.add(u"f", 0x20, 100 + i, 5);
    auto s = VolumeWith({b.bytes(), b.bytes()});
    SimVolumeInstall install(u'C', s);
    g_throwAt = 10;
    EXPECT_THROW(MFTEnumFilesCallback(u'C', Collect), std::runtime_error);
    EXPECT_EQ(g_seen.size(), 10u);
    EXPECT_EQ(s->closed, 1);
    EXPECT_EQ(s->enumInputs.size(), 1u);
}

TEST_F(StreamingScan, LeavesTheCallersListsAlone) {
    auto s = VolumeWith({ThreeRecords(0x43)});
    SimVolumeInstall install(u'C', s);
    Tfileinfos1 mine;
    mine.push_back({u"kept", 1, 2});
    EXPECT_TRUE(MFTEnumFilesCallback(u'C', Collect));
    EXPECT_EQ(mine.size(), 1u);
}

// ---- the walk of one buffer -----------------------------------------------------------------

struct Walked {
    // Entries add up over several walks, so a test that tries many counts takes a fresh Walked for
    // each.
    std::vector<TFileInfo> entries;
    // The count is separate from the buffer's size, so a test can report fewer bytes than the
    // buffer holds.
    std::size_t walk(const std::vector<std::uint8_t>& buf, std::size_t count) {
        return scan::WalkEnumBuffer(buf.data(), count, [&](const scan::UsnEntry& e) {
            TFileInfo f;
            // The name comes as bytes with a length and no terminator, low byte first: 0x87 0x65
            // becomes 0x6587. Joining the bytes by hand needs no alignment of the name.
            for (std::size_t i = 0; i < e.nameUnits; ++i)
                f.strFileName += char16_t(e.name[2 * i] | (e.name[2 * i + 1] << 8));
            f.bDirectory = e.directory;
            f.FileReferenceNumber = e.fileReferenceNumber;
            f.ParentFileReferenceNumber = e.parentFileReferenceNumber;
            entries.push_back(f);
        });
    }
};

// The header takes 8 bytes and the fixed part of a record 60, so a count of 60 leaves only 52
// bytes for a record. Such counts must give 0 rather than read a partial record.
TEST(EnumBufferWalk, CountsOfSixtyOrLessDeliverNothing) {
    auto buf = EnumBufferBuilder(7).add(u"abcd", 0x20, 1, 2).bytes();
    for (std::size_t count : {0u, 1u, 8u, 9u, 60u}) {
        Walked w;
        EXPECT_EQ(w.walk(buf, count), 0u) << count;
    }
    // Eight bytes are just enough for the header, even with no record behind it.
    EXPECT_EQ(scan::EnumBufferHeader(buf.data(), 8), 7u);
}

TEST(EnumBufferWalk, CountOf72DeliversOneRecordOf64) {
    auto buf = EnumBufferBuilder(7).add(u"ab", 0x20, 1, 2).bytes(); // 60 + 4 -> 64
    ASSERT_EQ(buf.size(), 72u);
    Walked w;
    EXPECT_EQ(w.walk(buf, 72), 1u);
    EXPECT_EQ(w.entries[0].strFileName, u"ab");
}

TEST(EnumBufferWalk, EveryCutOfAFullBufferDeliversTheWholeRecordsBeforeIt) {
    // A buffer packed as the system packs it, then walked at every reported count.
    EnumBufferBuilder b(1);
    std::vector<std::size_t> ends; // where each record ends
    std::size_t at = 8;
    // The longest name has 8 units, and 60 + 16 rounds up to 80, so the loop stops while any next
    // record is sure to fit.
    for (int i = 0; at + 80 <= scan::kEnumBufferSize; ++i) {
        std::u16string name(std::size_t(i % 9), u'n');
        b.add(name, i % 3 == 0 ? 0x10 : 0x20, i, 0);
        // Repeats the builder's padding to a multiple of 8: a name of 3 units gives 66 bytes,
        // which become 72. If the two disagreed, the ends below would be wrong.
        at += (60 + name.size() * 2 + 7) & ~std::size_t(7);
        ends.push_back(at);
    }
    const auto& buf = b.bytes();
    Walked full;
    EXPECT_EQ(full.walk(buf, buf.size()), ends.size());
    // Every count around each record end, and a sample of every other count.
    for (std::size_t k = 0; k < ends.size(); k += 37) {
        for (std::size_t count : {ends[k] - 1, ends[k], ends[k] + 1}) {
            Walked w;
            // Counts the records that end at or before the cut. The first record has an empty name
            // and ends at 8 + 64 = 72, so a count of 71 gives 0, while 72 and 73 give 1.
            std::size_t whole = std::size_t(std::upper_bound(ends.begin(), ends.end(), count) - ends.begin());
            EXPECT_EQ(w.walk(buf, count), whole) << count;
        }
    }
}

// Offset and length come from the record, not from the text around them. The length is in bytes
// and rounds down to whole units: 5 bytes give 2 units, "od". The third name starts at 64, so a
// reader that assumed 60 would pick up the wrong bytes.
TEST(EnumBufferWalk, NameFieldsAreTakenAsTheRecordGivesThem) {
    auto buf = EnumBufferBuilder(1)
                   .addRaw(80, 60, 10, u"abcdefgh", 0x20, 1, 2, 80)  // 5 units of 8 written
                   .addRaw(64, 60, 0, u"zz", 0x20, 3, 4, 64)         // empty name
                   .addRaw(72, 64, 5, u"odd", 0x20, 5, 6, 72)        // odd byte count, offset 64
                   .bytes();
    Walked w;
    ASSERT_EQ(w.walk(buf, buf.size()), 3u);
    EXPECT_EQ(w.entries[0].strFileName, u"abcde");
    EXPECT_EQ(w.entries[1].strFileName, u"");
    EXPECT_EQ(w.entries[2].strFileName, u"od");
}

TEST(EnumBufferWalk, DirectoryBitAloneMakesAFolder) {
    EnumBufferBuilder b(1);
    // The last value has every bit except 0x10 set, so it catches a test for anything other than
    // that one bit.
    const std::uint32_t attrs[] = {0x10, 0x16, 0x2416, 0x20, 0x400, 0, 0xFFFF'FFEF};
    for (auto a : attrs) b.add(u"x", a, 1, 1);
    Walked w;
    w.walk(b.bytes(), b.bytes().size());
    std::vector<bool> dirs;
    for (auto& e : w.entries) dirs.push_back(e.bDirectory);
    EXPECT_EQ(dirs, (std::vector<bool>{true, true, true, false, false, false, false}));
}

// A length of 0 gives no way to the next record, so the walk has to stop there or it would repeat
// this one forever. Its name still fits, so the record itself counts. The final 64 is the room it
// takes in the buffer, which puts a valid record behind it that must not be reached.
TEST(EnumBufferWalk, RecordLengthZeroIsDeliveredAndEndsTheBuffer) {
    auto buf = EnumBufferBuilder(1)
                   .add(u"first", 0x20, 1, 0)
                   .addRaw(0, 60, 4, u"ze", 0x20, 2, 0, 64)
                   .add(u"never", 0x20, 3, 0)
                   .bytes();
    Walked w;
    EXPECT_EQ(w.walk(buf, buf.size()), 2u);
    EXPECT_EQ(w.entries[1].strFileName, u"ze");
}

struct BadRecord {
    const char* name;
    std::uint32_t recordLength;
    std::uint16_t nameOffset;
    std::uint16_t nameLength;
};

class EnumBufferWalkBad : public testing::TestWithParam<BadRecord> {};

TEST_P(EnumBufferWalkBad, EndsTheBufferBeforeTheRecordThatDoesNotFit) {
    const BadRecord& c = GetParam();
    auto buf = EnumBufferBuilder(1)
                   .add(u"good", 0x20, 1, 0)
                   .addRaw(c.recordLength, c.nameOffset, c.nameLength, u"", 0x20, 2, 0, 64)
                   .bytes();
    // Nothing may be read past what the call reported: hand the walk an exact-size copy.
    auto* exact = new std::uint8_t[buf.size()];
    std::copy(buf.begin(), buf.end(), exact);
    std::size_t n = scan::WalkEnumBuffer(exact, buf.size(), [](const scan::UsnEntry& e) {
        // Volatile keeps the compiler from dropping the reads, so every byte of a delivered name
        // is really touched.
        volatile std::uint8_t sink = 0;
        for (std::size_t i = 0; i < e.nameUnits * 2; ++i) sink = sink + e.name[i];
    });
    delete[] exact;
    EXPECT_EQ(n, 1u);
}

// The good record takes 72 bytes after the header, which leaves 64 for the bad one. A length of 72
// runs past that, and a name at 60 with 6 bytes ends at 66. With length 0 the name is held against
// the bytes left: 60 + 8 is 68, too many, where 60 + 4 would just fit. For the huge offset, 0xFFFF
// + 2 would wrap to 1 in 16 bits and seem to fit, so the sum needs a wider type.
INSTANTIATE_TEST_SUITE_P(
    Records, EnumBufferWalkBad,
    testing::Values(BadRecord{"length_below_60", 59, 60, 0}, BadRecord{"length_1", 1, 60, 0},
                    BadRecord{"length_past_the_count", 72, 60, 2},
                    BadRecord{"name_past_the_record", 64, 60, 6},
                    BadRecord{"offset_past_the_record", 64, 66, 0},
                    BadRecord{"zero_length_name_past_the_count", 0, 60, 8},
                    BadRecord{"huge_offset", 64, 0xFFFF, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
