// The simulated changing volume writes its journal the way NTFS does, and a fresh scan of it lists
// the tree as it is now.
#include "platform/sim/sim_volume.h"
#include "scan/uMFTSearchFile.h"
#include "scan/usn_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using sim::SimFileSystem;
using sim::SimName;
using sim::SimVolumeInstall;
using sim::SimVolumeState;

// Short forms that let the expected reason masks below fit on one line.
constexpr std::uint64_t kRoot = SimFileSystem::kRoot;
constexpr std::uint32_t kCreate = kUsnReasonFileCreate;
constexpr std::uint32_t kDelete = kUsnReasonFileDelete;
constexpr std::uint32_t kExtend = kUsnReasonDataExtend;
constexpr std::uint32_t kOld = kUsnReasonRenameOldName;
constexpr std::uint32_t kNew = kUsnReasonRenameNewName;
constexpr std::uint32_t kLink = kUsnReasonHardLinkChange;
constexpr std::uint32_t kClose = kUsnReasonClose;

// A simulated volume installed as drive D for as long as the object lives. The order of the
// members matters: `state` must exist before `fs` is bound, and `install` comes last so that it
// receives a state that already has its file system.
struct Live {
    std::shared_ptr<SimVolumeState> state = std::make_shared<SimVolumeState>();
    // Refers to the object that `state->fileSystem` owns, so that pointer must not be replaced
    // while a test uses `fs`.
    SimFileSystem& fs;
    SimVolumeInstall install;
    // The journal position that records() reads from; zero until markHere() is called.
    std::int64_t mark = 0;

    Live() : fs(*(state->fileSystem = std::make_shared<SimFileSystem>())), install(u'D', state) {}

    // Call it after the setup steps and before the change under test, so that the records of the
    // setup stay out of the comparison.
    void markHere() { mark = fs.journal().nextUsn(); }
    // The records since the mark, read through the reader, and how many reads that took.
    std::vector<JournalRecord> records(int* reads = nullptr) {
        std::vector<JournalRecord> out;
        std::int64_t next = 0;
        // The stage list may already hold entries from earlier work, so only those added after
        // this point are counted as reads of this call.
        const std::size_t before = state->stagesSeen.size();
        const JournalRead read = ReadJournal(u'D', fs.journal().id(), mark, out, next);
        EXPECT_EQ(read.outcome, JournalOutcome::Read);
        if (reads)
            *reads = int(std::count(state->stagesSeen.begin() + std::ptrdiff_t(before),
                                    state->stagesSeen.end(), SimVolumeState::Stage::JournalRead));
        return out;
    }
};

// The four fields of a journal record that the tests compare, with equality and printing for the
// test messages.
struct Shape {
    std::uint64_t frn;
    std::uint64_t parent;
    std::uint32_t reason;
    std::u16string name;
    friend bool operator==(const Shape&, const Shape&) = default;
    // Prints the length of the name instead of its text, as a narrow stream can't print UTF-16
    // strings. std::hex stays in force on the stream, hence the std::dec before the length.
    friend std::ostream& operator<<(std::ostream& o, const Shape& s) {
        return o << std::hex << "{frn " << s.frn << ", parent " << s.parent << ", reason " << s.reason
                 << ", " << std::dec << s.name.size() << " units}";
    }
};

// Keeps the order of the records, which the tests check along with their contents.
std::vector<Shape> Shapes(const std::vector<JournalRecord>& records) {
    std::vector<Shape> shapes;
    for (const JournalRecord& r : records)
        shapes.push_back(Shape{r.fileReference, r.parentReference, r.reason, r.name});
    return shapes;
}

TEST(SimJournalRecords, ReasonsGatherUntilTheCloseSummarisesThem) {
    Live v;
    v.markHere();
    const std::uint64_t folder = v.fs.createFolder(kRoot, u"docs");
    const std::uint64_t file = v.fs.createFile(folder, u"a.txt");
    v.fs.writeData(file);
    const std::uint32_t data = kUsnReasonDataOverwrite;
    const std::uint32_t basic = kUsnReasonBasicInfoChange;
    // Within one open the reasons add up: the new file goes from create, to create and extend, to
    // both with close. After the close they start afresh, so writeData begins with the overwrite
    // bit alone and ends with overwrite, extend, basic info and close. The folder gets no data and
    // so only two records.
    EXPECT_EQ(Shapes(v.records()),
              (std::vector<Shape>{
                  {folder, kRoot, kCreate, u"docs"},
                  {folder, kRoot, kCreate | kClose, u"docs"},
                  {file, folder, kCreate, u"a.txt"},
                  {file, folder, kCreate | kExtend, u"a.txt"},
                  {file, folder, kCreate | kExtend | kClose, u"a.txt"},
                  {file, folder, data, u"a.txt"},
                  {file, folder, data | kExtend, u"a.txt"},
                  {file, folder, data | kExtend | basic, u"a.txt"},
                  {file, folder, data | kExtend | basic | kClose, u"a.txt"},
              }));
}

TEST(SimJournalRecords, ACreateAndADeleteInOneOpenShareTheCloseRecord) {
    Live v;
    v.markHere();
    v.fs.createAndDelete(kRoot, u"~tmp1.tmp");
    const auto records = v.records();
    // An ASSERT, because the lines below index the third record.
    ASSERT_EQ(records.size(), 3u);
    // The delete joins the reasons gathered since the create, because the file was not closed in
    // between. A reader therefore meets create and delete in the same record and must end up with
    // no file.
    EXPECT_EQ(records[2].reason, kCreate | kExtend | kDelete | kClose);
    EXPECT_EQ(records[2].name, u"~tmp1.tmp");
    EXPECT_TRUE(v.fs.names().empty());
}

TEST(SimJournalRecords, ARenamesHalvesCanArriveInTwoReads) {
    Live v;
    const std::uint64_t a = v.fs.createFolder(kRoot, u"a");
    const std::uint64_t b = v.fs.createFolder(kRoot, u"b");
    const std::uint64_t file = v.fs.createFile(a, u"x.txt");
    v.markHere();
    // The split puts the two halves of the rename in different reads, so a reader that pairs old
    // and new names can't count on finding both in one buffer. The old half carries the old parent
    // `a`, the new half the parent `b`, and the old-name bit is not carried over into the new
    // half.
    v.fs.move(file, b, u"y.txt", /*splitRead=*/true);
    int reads = 0;
    EXPECT_EQ(Shapes(v.records(&reads)), (std::vector<Shape>{
                                             {file, a, kOld, u"x.txt"},
                                             {file, b, kNew, u"y.txt"},
                                             {file, b, kNew | kClose, u"y.txt"},
                                         }));
    EXPECT_EQ(reads, 3) << "the old name, then the new one, then the end";
    EXPECT_EQ(v.fs.find(b, u"y.txt"), file);
    EXPECT_EQ(v.fs.find(a, u"x.txt"), 0u);
}

TEST(SimJournalRecords, AFolderMovedWritesItsOwnRecordsOnlyAndItsContentsFollow) {
    Live v;
    const std::uint64_t src = v.fs.createFolder(kRoot, u"src");
    const std::uint64_t lib = v.fs.createFolder(src, u"lib");
    const std::uint64_t code = v.fs.createFile(lib, u"main.cpp");
    const std::uint64_t dst = v.fs.createFolder(kRoot, u"dst");
    v.markHere();
    v.fs.move(lib, dst, u"lib");
    const auto records = v.records();
    // The same three steps as any rename: old name, new name, new name with close.
    ASSERT_EQ(records.size(), 3u);
    for (const JournalRecord& r : records) EXPECT_EQ(r.fileReference, lib);
    // The file names its parent by reference number, and the folder keeps its number when it
    // moves, so nothing about the file has to change.
    EXPECT_EQ(v.fs.find(lib, u"main.cpp"), code);
    // `lib` is inside `dst` by now, so this move would put a folder beneath itself.
    EXPECT_THROW(v.fs.move(dst, lib, u"loop"), std::logic_error);
}

TEST(SimJournalRecords, AFolderDeletedWithItsContentsDeletesDeepestFirst) {
    Live v;
    const std::uint64_t top = v.fs.createFolder(kRoot, u"top");
    const std::uint64_t mid = v.fs.createFolder(top, u"mid");
    const std::uint64_t leaf = v.fs.createFile(mid, u"leaf.txt");
    const std::uint64_t side = v.fs.createFile(top, u"side.txt");
    const std::uint64_t keep = v.fs.createFile(kRoot, u"keep.txt");
    EXPECT_THROW(v.fs.remove(top), std::logic_error) << "a folder with contents";
    v.markHere();
    v.fs.removeTree(top);
    // Children come before their parent, so a parent's record is not written until its contents
    // are gone. `mid` is finished with its leaf before its sibling `side.txt` is touched, and
    // `top` comes last.
    EXPECT_EQ(Shapes(v.records()), (std::vector<Shape>{
                                       {leaf, mid, kDelete | kClose, u"leaf.txt"},
                                       {mid, top, kDelete | kClose, u"mid"},
                                       {side, top, kDelete | kClose, u"side.txt"},
                                       {top, kRoot, kDelete | kClose, u"top"},
                                   }));
    EXPECT_EQ(v.fs.names(), (std::vector<SimName>{{keep, kRoot, u"keep.txt", false}}));
}

TEST(SimJournalRecords, HardLinksAddedAndRemovedCarryTheLinksOwnName) {
    Live v;
    const std::uint64_t a = v.fs.createFolder(kRoot, u"a");
    const std::uint64_t file = v.fs.createFile(kRoot, u"one.txt");
    v.markHere();
    v.fs.addLink(file, a, u"two.txt");
    // Three names: the folder, one.txt and two.txt. The last two belong to one file, hence the two
    // table entries below.
    EXPECT_EQ(v.fs.names().size(), 3u) << "a file keeps one entry per name";
    EXPECT_EQ(v.fs.enumerated().size(), 2u) << "the table lists the file once";
    v.fs.removeLink(file, kRoot, u"one.txt");
    // Adding a link writes a record and then its close, while removing one writes a single record
    // that already has the close bit. Both carry the parent and name of the link concerned, so the
    // last record names one.txt although the file lives on as two.txt.
    EXPECT_EQ(Shapes(v.records()), (std::vector<Shape>{
                                       {file, a, kLink, u"two.txt"},
                                       {file, a, kLink | kClose, u"two.txt"},
                                       {file, kRoot, kLink | kClose, u"one.txt"},
                                   }));
    EXPECT_EQ(v.fs.find(a, u"two.txt"), file);
    EXPECT_THROW(v.fs.addLink(a, kRoot, u"folder link"), std::logic_error);
}

TEST(SimJournalRecords, VersionThreeAndFourRecordsComeAmongVersionTwoOnes) {
    Live v;
    v.fs.form.v3Every = 2;
    v.fs.form.v4AfterData = true;
    v.markHere();
    const std::uint64_t file = v.fs.createFile(kRoot, u"mixed.bin");
    // FILE_CREATE (V2), V4-free; FILE_CREATE|DATA_EXTEND (V3) then a V4; the close (V2).
    EXPECT_EQ(v.fs.journal().recordCount(), 4u);
    // Four records were written and three come back: the version 4 record, a kind that carries
    // changed ranges and no name, is left out by the reader.
    const auto records = v.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].fileReference, file) << "the V3 record's 128-bit id, read as 64 bits";
    EXPECT_EQ(records[1].reason, kCreate | kExtend);
}

TEST(SimFileSystem, ADeletedRecordNumberComesBackWithTheNextSequenceNumber) {
    Live v;
    const std::uint64_t first = v.fs.createFile(kRoot, u"a");
    v.fs.remove(first);
    const std::uint64_t second = v.fs.createFile(kRoot, u"b");
    // The low 48 bits of a reference are the record number and the high 16 the sequence number.
    // The new file reuses the number but gets the next sequence, so a reference kept from the
    // deleted file no longer equals a live one.
    EXPECT_EQ(second & 0xFFFF'FFFF'FFFFull, first & 0xFFFF'FFFF'FFFFull);
    EXPECT_EQ(second >> 48, (first >> 48) + 1);
}

// Scans the drive and returns files and folders as one sorted list. `fs` must be the file system
// installed as `drive`, since the buffer size is set on it while the scan goes by the letter.
std::vector<SimName> Scanned(char16_t drive, std::size_t enumBufferBytes, SimFileSystem& fs) {
    fs.enumBufferBytes = enumBufferBytes;
    Tfileinfos1 files, dirs;
    EXPECT_TRUE(MFTEnumFiles(drive, files, dirs));
    std::vector<SimName> got;
    // The two lists don't mark their kind in the comparison, so the last field is filled in from
    // the list an entry came from.
    for (std::size_t i = 0; i < files.size(); ++i)
        got.push_back(SimName{files[i].FileReferenceNumber, files[i].ParentFileReferenceNumber,
                              files[i].strFileName, false});
    for (std::size_t i = 0; i < dirs.size(); ++i)
        got.push_back(SimName{dirs[i].FileReferenceNumber, dirs[i].ParentFileReferenceNumber,
                              dirs[i].strFileName, true});
    // The scan delivers files and folders apart; sorting gives one order that doesn't depend on
    // how they arrived.
    std::sort(got.begin(), got.end());
    return got;
}

// Whatever the buffer size, a scan lists the tree as it is after the changes.
TEST(SimFileSystem, AFreshScanListsTheChangedTree) {
    Live v;
    const std::uint64_t docs = v.fs.createFolder(kRoot, u"docs");
    const std::uint64_t old = v.fs.createFile(docs, u"old.log");
    const std::uint64_t keep = v.fs.createFile(docs, u"Report.TXT");
    v.fs.createFile(kRoot, u"notes-2027.txt");
    v.fs.remove(old);
    // Changes only the case of the name, so the scan must show the new spelling and not the old
    // one.
    v.fs.rename(keep, u"report.txt");
    v.fs.addLink(keep, kRoot, u"link.txt");
    // The small buffers make the scan carry on across several calls, where an entry could be lost
    // or repeated at a boundary; the large one is the plain case.
    for (std::size_t size : {std::size_t(104), std::size_t(200), std::size_t(512000)}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Scanned(u'D', size, v.fs), v.fs.enumerated());
    }
    // Three entries: docs, the renamed report and the notes, with old.log gone. There are four
    // names because the report also has link.txt in the root.
    EXPECT_EQ(v.fs.enumerated().size(), 3u);
    EXPECT_EQ(v.fs.names().size(), 4u);
}

} // namespace
