/*
 * Checks how a volume's change journal is queried and read, and which journal position a table
 * scan reports. Most tests fill a SimFileSystem, shape its journal by trimming it, splitting
 * replies or failing a chosen call, install it as drive D and then call the code under test. The
 * state object stays shared with the installed volume, so a test can read the recorded stages and
 * the open and close counts afterwards. ScriptedReplies swaps the volume opener instead and feeds
 * hand-made bytes. In all the failure cases for ReadJournal, the caller's records must come back
 * untouched.
 */
#include "platform/sim/sim_volume.h"
#include "platform/sim/usn_record_builder.h"
#include "scan/uMFTSearchFile.h"
#include "scan/usn_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using sim::SimFileSystem;
using sim::SimVolumeInstall;
using sim::SimVolumeState;
using Stage = SimVolumeState::Stage;

constexpr std::uint64_t kRoot = SimFileSystem::kRoot;

// Handed out as a shared pointer because the test and the installed volume work on the same
// object: a failure set after the install still takes effect, and the calls made are visible
// through `s`.
std::shared_ptr<SimVolumeState> LiveVolume() {
    auto s = std::make_shared<SimVolumeState>();
    s->fileSystem = std::make_shared<SimFileSystem>();
    return s;
}

// Counts the failing call too, since a stage is recorded even when the call then fails; a failure
// set for read call 3 gives 3.
int ReadCalls(const SimVolumeState& s) {
    return int(std::count(s.stagesSeen.begin(), s.stagesSeen.end(), Stage::JournalRead));
}

TEST(QueryJournal, GivesTheJournalsIdAndBounds) {
    auto s = LiveVolume();
    s->fileSystem->createFile(kRoot, u"a.txt");
    const std::int64_t second = s->fileSystem->journal().nextUsn();
    s->fileSystem->createFile(kRoot, u"b.txt");
    // Cutting exactly at the start of the second file's records makes firstUsn equal to `second`.
    // The two bounds then differ, so a query that mixed them up would show.
    s->fileSystem->journal().trimBefore(second);
    SimVolumeInstall install(u'D', s);
    const JournalState state = QueryJournal(u'D');
    ASSERT_TRUE(state.usable());
    EXPECT_EQ(state.journalId, s->fileSystem->journal().id());
    EXPECT_EQ(state.firstUsn, s->fileSystem->journal().firstUsn());
    EXPECT_EQ(state.nextUsn, s->fileSystem->journal().nextUsn());
    EXPECT_EQ(state.firstUsn, second);
    EXPECT_LT(state.firstUsn, state.nextUsn);
    // There is no backslash after the colon: on Windows this path names the volume itself, while
    // one with a trailing backslash names its root folder.
    EXPECT_EQ(s->openedPaths.back(), u"\\\\.\\D:");
    EXPECT_EQ(s->opened, s->closed);
}

// One call that goes wrong and what must be reported for it: `code` comes back unchanged as the
// error, while `problem` is the reason derived from it.
struct CallFailure {
    const char* what;
    Stage stage;
    int call; // with JournalRead: the first read call that fails
    std::uint32_t code;
    JournalProblem problem;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it the struct would be printed as raw bytes.
void PrintTo(const CallFailure& c, std::ostream* os) { *os << c.what; }

// A code means the same problem whichever call returns it: 1179 gives NotActive from the query,
// the first read and the third. Codes without a problem of their own, such as 31 and 87, become
// CallFailed and can be told apart only by the error number. A failed open carries code 0, so
// there `problem` alone tells that something went wrong.
std::vector<CallFailure> CallFailures() {
    return {
        {"open", Stage::Open, 1, 0, JournalProblem::VolumeNotOpened},
        {"query_not_active", Stage::JournalQuery, 1, 1179, JournalProblem::NotActive},
        {"query_delete_in_progress", Stage::JournalQuery, 1, 1178, JournalProblem::DeleteInProgress},
        {"query_invalid_function", Stage::JournalQuery, 1, 1, JournalProblem::NotSupported},
        {"query_not_supported", Stage::JournalQuery, 1, 50, JournalProblem::NotSupported},
        {"query_access_denied", Stage::JournalQuery, 1, 5, JournalProblem::AccessDenied},
        {"query_gen_failure", Stage::JournalQuery, 1, 31, JournalProblem::CallFailed},
        {"first_read_entry_deleted", Stage::JournalRead, 1, 1181, JournalProblem::EntryDeleted},
        {"first_read_not_active", Stage::JournalRead, 1, 1179, JournalProblem::NotActive},
        {"first_read_delete_in_progress", Stage::JournalRead, 1, 1178, JournalProblem::DeleteInProgress},
        {"first_read_access_denied", Stage::JournalRead, 1, 5, JournalProblem::AccessDenied},
        {"first_read_invalid_parameter", Stage::JournalRead, 1, 87, JournalProblem::CallFailed},
        {"third_read_entry_deleted", Stage::JournalRead, 3, 1181, JournalProblem::EntryDeleted},
        {"third_read_not_active", Stage::JournalRead, 3, 1179, JournalProblem::NotActive},
        {"third_read_delete_in_progress", Stage::JournalRead, 3, 1178, JournalProblem::DeleteInProgress},
        {"third_read_gen_failure", Stage::JournalRead, 3, 31, JournalProblem::CallFailed},
        {"last_read_not_supported", Stage::JournalRead, 5, 50, JournalProblem::NotSupported},
    };
}

struct JournalCallFailure : testing::TestWithParam<CallFailure> {};

// Four reads bring records and the fifth finds the end; a failure at any call leaves the caller's
// records and position as they were, and the volume closed.
TEST_P(JournalCallFailure, MakesTheJournalUnusableAndKeepsWhatTheCallerHad) {
    const CallFailure& f = GetParam();
    auto s = LiveVolume();
    // Taken before the files are created, so that all their records lie ahead of the position read
    // from.
    const std::int64_t from = s->fileSystem->journal().nextUsn();
    for (char16_t c = u'a'; c < u'e'; ++c) {
        s->fileSystem->createFile(kRoot, std::u16string(1, c));
        // Closes the reply after each file. Without these breaks several files could share one
        // reply, and the rows that fail at read call 3 or 5 might never reach their call.
        s->fileSystem->journal().endReadHere();
    }
    s->failAt = f.stage;
    s->failAtReadCall = f.call;
    s->failCode = f.code;
    SimVolumeInstall install(u'D', s);

    // The record and the 42 are markers. In the later rows several replies have already been read
    // well when the failure comes, so records added straight to `out` would show here as a size
    // above 1.
    std::vector<JournalRecord> out{JournalRecord{1, 2, 3, 4, 5, u"mine"}};
    std::int64_t next = 42;
    const JournalRead read = ReadJournal(u'D', s->fileSystem->journal().id(), from, out, next);
    EXPECT_EQ(read.outcome, JournalOutcome::Unusable);
    EXPECT_EQ(read.problem, f.problem);
    EXPECT_EQ(read.error, f.code);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, u"mine");
    EXPECT_EQ(next, 42);
    EXPECT_EQ(s->opened, s->closed);
    // The failing read must also be the last one: no retry and no further reading, so a failure at
    // call 3 leaves exactly 3 reads.
    if (f.stage == Stage::JournalRead) {
        EXPECT_EQ(ReadCalls(*s), f.call);
    }

    // Opening and querying come before any read, so QueryJournal alone must report these failures
    // with the same problem and code as ReadJournal does.
    if (f.stage != Stage::JournalRead) {
        const JournalState state = QueryJournal(u'D');
        EXPECT_FALSE(state.usable());
        EXPECT_EQ(state.problem, f.problem);
        EXPECT_EQ(state.error, f.code);
    }
}

INSTANTIATE_TEST_SUITE_P(EachCall, JournalCallFailure, testing::ValuesIn(CallFailures()),
                         [](const testing::TestParamInfo<CallFailure>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, which is why `what` is written with
                             // underscores.
                             return std::string(info.param.what);
                         });

// The parameter is the number of bytes the simulated journal may put in one reply.
struct ReadBufferSize : testing::TestWithParam<std::size_t> {};

// The same records whatever the system puts in each reply: reading goes on until a reply holds
// nothing after its header.
TEST_P(ReadBufferSize, ReadsEveryRecordToTheEndInJournalOrder) {
    auto s = LiveVolume();
    SimFileSystem& fs = *s->fileSystem;
    fs.createFile(kRoot, u"before.txt");
    const std::int64_t from = fs.journal().nextUsn();
    // Mixes record versions in the journal. V3 records must come out like the others and V4 ones
    // be passed over without an error, which is what the count of 2 + 20 * 3 = 62 below rests on.
    fs.form.v3Every = 4;
    fs.form.v4AfterData = true;
    const std::uint64_t folder = fs.createFolder(kRoot, u"docs");
    for (int i = 0; i < 20; ++i) fs.createFile(folder, u"file " + std::u16string(1, char16_t(u'A' + i)));
    fs.journal().readBufferBytes = GetParam();
    SimVolumeInstall install(u'D', s);

    std::vector<JournalRecord> out;
    std::int64_t next = 0;
    const JournalRead read = ReadJournal(u'D', fs.journal().id(), from, out, next);
    ASSERT_EQ(read.outcome, JournalOutcome::Read);
    EXPECT_EQ(read.problem, JournalProblem::None);
    EXPECT_EQ(next, fs.journal().nextUsn());
    // The folder: create, create|close. Each file: create, +extend, +close (V4 records skipped).
    ASSERT_EQ(out.size(), 2u + 20u * 3u);
    // The start position is inclusive: the record that begins exactly at `from` is the first one
    // returned.
    EXPECT_EQ(out[0].usn, from);
    EXPECT_EQ(out[0].reason, kUsnReasonFileCreate);
    EXPECT_EQ(out[1].reason, kUsnReasonFileCreate | kUsnReasonClose);
    EXPECT_TRUE(IsDirectoryRecord(out[0]));
    // Strictly rising positions rule out a record read twice or out of order where one reply ends
    // and the next begins.
    for (std::size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1].usn, out[i].usn);
    EXPECT_EQ(out.back().name, u"file T");
    EXPECT_EQ(out.back().parentReference, folder);
    // Reasons add up from record to record until the file is closed, so a file's last record
    // carries all three flags.
    EXPECT_EQ(out.back().reason, kUsnReasonFileCreate | kUsnReasonDataExtend | kUsnReasonClose);
    const int calls = ReadCalls(*s);
    if (GetParam() < 1024) EXPECT_GT(calls, 5);
    else EXPECT_EQ(calls, 2); // one with everything, one that finds the end
    EXPECT_EQ(s->opened, s->closed);

    // Read again from where it ended: nothing new, the same position.
    std::vector<JournalRecord> again;
    std::int64_t nextAgain = 0;
    ASSERT_EQ(ReadJournal(u'D', fs.journal().id(), next, again, nextAgain).outcome, JournalOutcome::Read);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(nextAgain, next);
}

// 104 bytes: the largest record here (a V3 with a six-letter name) and the header, so one record
// per reply.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadBufferSize, testing::Values(104, 200, 777, 64 * 1024));

TEST(ReadJournal, AnotherJournalIdIsUnusable) {
    auto s = LiveVolume();
    SimFileSystem& fs = *s->fileSystem;
    const std::uint64_t savedId = fs.journal().id();
    const std::int64_t saved = fs.journal().nextUsn();
    fs.createFile(kRoot, u"a");
    // A position counts only within the journal that issued it. Once the id has changed, the saved
    // position says nothing about what was missed, even if it happens to fall between the new
    // journal's bounds.
    fs.journal().restamp(savedId + 1);
    fs.createFile(kRoot, u"b");
    SimVolumeInstall install(u'D', s);
    std::vector<JournalRecord> out;
    std::int64_t next = 0;
    const JournalRead read = ReadJournal(u'D', savedId, saved, out, next);
    EXPECT_EQ(read.outcome, JournalOutcome::Unusable);
    EXPECT_EQ(read.problem, JournalProblem::OtherJournal);
    EXPECT_EQ(ReadCalls(*s), 0) << "the id is compared before any read";
}

struct PositionCase {
    const char* what;
    // A function rather than a number, because the table is built before any journal exists; each
    // row works out its position from the journal the test has just filled. Lambdas without
    // captures convert to this pointer type.
    std::int64_t (*position)(const sim::SimJournal& journal, std::int64_t saved);
    JournalOutcome outcome;
    JournalProblem problem;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.what; }

class SavedPosition : public testing::TestWithParam<PositionCase> {};

// The journal holds records from `saved` - 200 on: 3 files were created before `saved`, 2 after.
TEST_P(SavedPosition, IsUsableOnlyWithinTheJournal) {
    auto s = LiveVolume();
    SimFileSystem& fs = *s->fileSystem;
    for (char16_t c : std::u16string(u"xyz")) fs.createFile(kRoot, std::u16string(1, c));
    const std::int64_t saved = fs.journal().nextUsn();
    fs.createFile(kRoot, u"p");
    fs.createFile(kRoot, u"q");
    // Trimming lifts firstUsn above zero, which leaves room for positions below the journal as
    // well as inside and past it.
    fs.journal().trimBefore(saved - 200);
    SimVolumeInstall install(u'D', s);
    std::vector<JournalRecord> out;
    // -1 is no valid position, so the refused rows can show that `next` was not written.
    std::int64_t next = -1;
    const JournalRead read =
        ReadJournal(u'D', fs.journal().id(), GetParam().position(fs.journal(), saved), out, next);
    EXPECT_EQ(read.outcome, GetParam().outcome);
    EXPECT_EQ(read.problem, GetParam().problem);
    if (read.outcome == JournalOutcome::Read) {
        EXPECT_EQ(next, fs.journal().nextUsn());
        // Standing exactly at the end is valid and means that nothing has happened since: the read
        // succeeds with no records.
        if (std::string(GetParam().what) == "end") {
            EXPECT_TRUE(out.empty());
        } else {
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out.back().name, u"q");
        }
    } else {
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(next, -1);
    }
}

// The usable range is firstUsn to nextUsn with both ends included. One below the first is
// EntryDeleted, because records after the saved position may be gone; anything past the end is
// PositionAhead, as this journal cannot have issued it yet. Zero is not taken as "from the
// beginning": once the journal has been trimmed it is simply below firstUsn and refused like the
// rest.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedPosition,
    testing::Values(
        PositionCase{"exact", [](const sim::SimJournal&, std::int64_t saved) { return saved; },
                     JournalOutcome::Read, JournalProblem::None},
        PositionCase{"first_kept", [](const sim::SimJournal& j, std::int64_t) { return j.firstUsn(); },
                     JournalOutcome::Read, JournalProblem::None},
        PositionCase{"end", [](const sim::SimJournal& j, std::int64_t) { return j.nextUsn(); },
                     JournalOutcome::Read, JournalProblem::None},
        PositionCase{"one_below_first", [](const sim::SimJournal& j, std::int64_t) { return j.firstUsn() - 1; },
                     JournalOutcome::Unusable, JournalProblem::EntryDeleted},
        PositionCase{"zero_after_the_journal_wrapped", [](const sim::SimJournal&, std::int64_t) { return std::int64_t(0); },
                     JournalOutcome::Unusable, JournalProblem::EntryDeleted},
        PositionCase{"past_the_end", [](const sim::SimJournal& j, std::int64_t) { return j.nextUsn() + 8; },
                     JournalOutcome::Unusable, JournalProblem::PositionAhead}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.what); });

TEST(ReadJournal, RecordVersionsItDoesNotKnowMakeTheJournalUnusable) {
    struct Case {
        std::vector<std::uint8_t> record;
        JournalProblem problem;
    };
    sim::UsnRecordFields fields{0, 0x41, kRoot, kUsnReasonFileCreate, 0x20, u"odd"};
    std::vector<std::uint8_t> v5 = sim::UsnRecordV2(fields);
    // Byte 4 is the low byte of the major version, which follows the four-byte record length. The
    // rest stays a well-formed V2 record, so only the version can be the reason for refusing it.
    v5[4] = 5;
    // The second case is a V3 record, whose references are 128 bits wide. It must be refused as
    // WideReference, not cut down to 64 bits, where it could pass for another file.
    for (const Case& c : {Case{v5, JournalProblem::UnknownRecordVersion},
                          Case{sim::UsnRecordV3(fields, 0, 7), JournalProblem::WideReference}}) {
        auto s = LiveVolume();
        SimFileSystem& fs = *s->fileSystem;
        const std::int64_t from = fs.journal().nextUsn();
        fs.createFile(kRoot, u"fine.txt");
        fs.journal().endReadHere(); // the good records arrive in a reply of their own first
        fs.journal().writeRaw(c.record);
        fs.createFile(kRoot, u"after.txt");
        SimVolumeInstall install(u'D', s);
        std::vector<JournalRecord> out;
        std::int64_t next = 0;
        const JournalRead read = ReadJournal(u'D', fs.journal().id(), from, out, next);
        EXPECT_EQ(read.outcome, JournalOutcome::Unusable);
        EXPECT_EQ(read.problem, c.problem);
        // The record of fine.txt had already arrived in the first reply, yet it is not handed
        // over: the caller gets the whole stretch or nothing.
        EXPECT_TRUE(out.empty());
        // One read for the good reply and one for the reply with the odd record, which ends the
        // reading.
        EXPECT_EQ(ReadCalls(*s), 2);
    }
}

// A device that answers the query with `query` and each read with the next of `replies`.
class ScriptedJournal final : public platform::VolumeDevice {
  public:
    ScriptedJournal(std::vector<std::uint8_t> query, std::vector<std::vector<std::uint8_t>> replies)
        : query_(std::move(query)), replies_(std::move(replies)) {}
    // Ignores the input buffer, so the script plays in order whatever position the reader asks
    // for. On failure `out` and `returned` are left as they were.
    std::uint32_t deviceControl(std::uint32_t code, const void*, std::uint32_t, void* out,
                                std::uint32_t outSize, std::uint32_t& returned) override {
        const std::vector<std::uint8_t>* reply = nullptr;
        if (code == platform::kFsctlQueryUsnJournal) reply = &query_;
        // Each read uses up one reply. When they run out, the call fails with kErrorGenFailure, so
        // a reader that goes on where it should have stopped reports a different problem from the
        // one in the table.
        if (code == platform::kFsctlReadUsnJournal && next_ < replies_.size()) reply = &replies_[next_++];
        if (!reply || reply->size() > outSize) return platform::kErrorGenFailure;
        // An empty vector may give a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (!reply->empty()) std::memcpy(out, reply->data(), reply->size());
        returned = std::uint32_t(reply->size());
        return 0;
    }

  private:
    std::vector<std::uint8_t> query_;
    std::vector<std::vector<std::uint8_t>> replies_;
    std::size_t next_ = 0;
};

// Lays out the id at offset 0, the first position at 8 and the next one at 16, with zeros after
// them. A field that does not fit whole is left out: 23 bytes lose the next position, and 24 is
// the smallest size that holds all three.
std::vector<std::uint8_t> QueryReply(std::uint64_t id, std::int64_t first, std::int64_t next,
                                     std::size_t size = 56) {
    std::vector<std::uint8_t> b(size, 0);
    if (size >= 8) std::memcpy(b.data(), &id, 8);
    if (size >= 16) std::memcpy(b.data() + 8, &first, 8);
    if (size >= 24) std::memcpy(b.data() + 16, &next, 8);
    return b;
}

struct ScriptedCase {
    const char* what;
    std::vector<std::uint8_t> query;
    std::vector<std::vector<std::uint8_t>> replies;
    JournalOutcome outcome;
    JournalProblem problem;
    std::size_t records;
};

void PrintTo(const ScriptedCase& c, std::ostream* os) { *os << c.what; }

std::vector<ScriptedCase> ScriptedCases() {
    const sim::UsnRecordFields r{0x100, 0x41, kRoot, kUsnReasonFileCreate, 0x20, u"a"};
    // The header is the position to read from next. It is set apart from the record at 0x100, so a
    // reply can contradict its own contents.
    const auto oneRecord = [&](std::int64_t header) {
        return sim::JournalBufferBuilder(header).addV2(r).bytes();
    };
    const auto header = [](std::int64_t usn) { return sim::JournalBufferBuilder(usn).bytes(); };
    // Every row reads from 0x100. In the first, the header moves on to 0x148 and an empty reply
    // repeating 0x148 marks the end. A reply with a record but header 0x100 would bring the same
    // record again without end, so it is malformed, as is a step back from 0x148 to 0x120 or to
    // 0xF8. The last row ends well at 0x100 although the query gave 0x200: the empty reply decides
    // the end, not the query.
    return {
        {"records_then_end", QueryReply(9, 0, 0x200), {oneRecord(0x148), header(0x148)},
         JournalOutcome::Read, JournalProblem::None, 1},
        {"header_that_does_not_move", QueryReply(9, 0, 0x200), {oneRecord(0x100)},
         JournalOutcome::Unusable, JournalProblem::MalformedBuffer, 0},
        {"header_that_goes_back", QueryReply(9, 0, 0x200), {oneRecord(0x148), oneRecord(0x120)},
         JournalOutcome::Unusable, JournalProblem::MalformedBuffer, 0},
        {"empty_reply_that_goes_back", QueryReply(9, 0, 0x200), {header(0xF8)},
         JournalOutcome::Unusable, JournalProblem::MalformedBuffer, 0},
        {"reply_shorter_than_its_header", QueryReply(9, 0, 0x200), {std::vector<std::uint8_t>(7, 0)},
         JournalOutcome::Unusable, JournalProblem::MalformedBuffer, 0},
        {"query_reply_of_23_bytes", QueryReply(9, 0, 0x200, 23), {header(0x100)},
         JournalOutcome::Unusable, JournalProblem::MalformedBuffer, 0},
        {"query_next_below_first", QueryReply(9, 0x300, 0x200), {header(0x100)},
         JournalOutcome::Unusable, JournalProblem::MalformedBuffer, 0},
        {"query_of_24_bytes_is_enough", QueryReply(9, 0, 0x200, 24), {header(0x100)},
         JournalOutcome::Read, JournalProblem::None, 0},
    };
}

struct ScriptedReplies : testing::TestWithParam<ScriptedCase> {};

// Replies the simulated journal never gives: a reader that trusted them could loop for ever or
// miss records.
TEST_P(ScriptedReplies, AreReadOnlyWhenTheyMoveForward) {
    const ScriptedCase& c = GetParam();
    // Each open gets a fresh device, so the script starts from its first reply however often the
    // volume is opened.
    platform::VolumeOpener previous = platform::SetVolumeOpenerForTests(
        [&](const std::u16string&) -> std::unique_ptr<platform::VolumeDevice> {
            return std::make_unique<ScriptedJournal>(c.query, c.replies);
        });
    std::vector<JournalRecord> out;
    std::int64_t next = 0;
    // The id 9 matches the query replies and 0x100 lies within 0 to 0x200, so the checks on id and
    // position pass and the replies themselves decide the outcome.
    const JournalRead read = ReadJournal(u'D', 9, 0x100, out, next);
    // Put back before the checks, because the opener would outlive this test while its lambda
    // holds `c` by reference.
    platform::SetVolumeOpenerForTests(std::move(previous));
    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(out.size(), c.records);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptedReplies, testing::ValuesIn(ScriptedCases()),
                         [](const testing::TestParamInfo<ScriptedCase>& info) {
                             return std::string(info.param.what);
                         });

// The scan reports the journal's end as it was before the first enumeration call: a file created
// during the scan has records after that position, so a replay from it sees the file.
TEST(ScanJournalPosition, IsTheJournalsEndBeforeTheTableIsRead) {
    auto s = LiveVolume();
    SimFileSystem& fs = *s->fileSystem;
    fs.createFile(kRoot, u"old.log");
    const std::int64_t before = fs.journal().nextUsn();
    std::uint64_t duringScan = 0;
    s->beforeEnumCall = [&](int call) {
        // Runs just before the first enumeration call. A position taken any later would lie past
        // this file's records, and a replay from it would miss them.
        if (call == 1) duringScan = fs.createFile(kRoot, u"during.txt");
    };
    SimVolumeInstall install(u'D', s);
    Tfileinfos1 files, dirs;
    ScanJournalPosition position;
    ASSERT_TRUE(MFTEnumFiles(u'D', files, dirs, &position));
    EXPECT_TRUE(position.known);
    EXPECT_EQ(position.journalId, fs.journal().id());
    EXPECT_EQ(position.startUsn, before);
    EXPECT_EQ(position.firstUsn, fs.journal().firstUsn());

    std::vector<JournalRecord> out;
    std::int64_t next = 0;
    ASSERT_EQ(ReadJournal(u'D', position.journalId, position.startUsn, out, next).outcome,
              JournalOutcome::Read);
    ASSERT_FALSE(out.empty());
    // The replay starts with the new file itself: old.log lies before the position and is not
    // reported again.
    EXPECT_EQ(out.front().fileReference, duringScan);
    EXPECT_EQ(out.front().name, u"during.txt");
}

TEST(ScanJournalPosition, TheStreamingScanReportsItTooAndTheOldFormsStillScan) {
    auto s = LiveVolume();
    s->fileSystem->createFolder(kRoot, u"a");
    SimVolumeInstall install(u'D', s);
    ScanJournalPosition position;
    // A null callback is allowed: the scan still runs and fills in the position.
    ASSERT_TRUE(MFTEnumFilesCallback(u'D', nullptr, &position));
    EXPECT_TRUE(position.known);
    // Nothing is written during this scan, so the position from its start is still the journal's
    // end.
    EXPECT_EQ(position.startUsn, s->fileSystem->journal().nextUsn());
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(MFTEnumFiles(u'D', files, dirs));
    // Only the created folder is listed; the root it sits in does not appear among the folders.
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].strFileName, u"a");
    EXPECT_TRUE(MFTEnumFilesCallback(u'D', nullptr));

    // Takes effect although the volume is already installed. When a position is asked for and the
    // journal cannot be queried, the scan returns false and `known` stays false, so a caller must
    // check it before using the other fields.
    s->failAt = Stage::JournalQuery;
    ScanJournalPosition notQueried;
    EXPECT_FALSE(MFTEnumFiles(u'D', files, dirs, &notQueried));
    EXPECT_FALSE(notQueried.known);
}

} // namespace
