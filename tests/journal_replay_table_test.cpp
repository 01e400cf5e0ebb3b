// A table of change sequences on the simulated volume: the index a scan gave, brought up to date by
// replaying the journal from the scan's position, must hold the same entries as a fresh scan of the
// changed volume. A journal that cannot bring it up to date (wrapped past the position, another
// journal id) must say so rather than be replayed.
//
// The one difference allowed: the table lists a file with several names once, while an index that
// follows the journal keeps one entry per name, so the extra names of such files are added to what
// the fresh scan gives.
#include "platform/sim/sim_volume.h"
#include "scan/uMFTSearchFile.h"
#include "scan/usn_journal.h"
#include "support/journal_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

namespace {

using sim::SimFileSystem;
using sim::SimName;
using sim::SimVolumeInstall;
using sim::SimVolumeState;

constexpr std::uint64_t kRoot = SimFileSystem::kRoot;

// The volume every case starts from, with its entries' numbers by name.
struct Tree {
    SimFileSystem& fs;
    std::map<std::string, std::uint64_t> id;

    explicit Tree(SimFileSystem& f) : fs(f) {
        id["docs"] = fs.createFolder(kRoot, u"docs");
        id["old.log"] = fs.createFile(id["docs"], u"old.log");
        id["Report.TXT"] = fs.createFile(id["docs"], u"Report.TXT");
        id["sub"] = fs.createFolder(id["docs"], u"sub");
        id["deep.txt"] = fs.createFile(id["sub"], u"deep.txt");
        id["src"] = fs.createFolder(kRoot, u"src");
        id["lib"] = fs.createFolder(id["src"], u"lib");
        id["main.cpp"] = fs.createFile(id["lib"], u"main.cpp");
        id["music"] = fs.createFolder(kRoot, u"music");
        id["linked.txt"] = fs.createFile(kRoot, u"linked.txt");
        for (int i = 0; i < 12; ++i)
            fs.createFile(id["music"], u"track " + std::u16string(1, char16_t(u'a' + i)) + u".mp3");
    }
};

struct ChangeCase {
    const char* what;
    void (*beforeScan)(Tree&);         // changes whose records lie before the scan's position
    void (*duringScan)(Tree&, int);    // called before each enumeration call
    void (*afterScan)(Tree&);
    bool replayFromBeforeTheChanges;   // replay from the position before `beforeScan`
    JournalProblem problem;            // None: the replay must match a fresh scan
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

void Nothing(Tree&) {}
void NothingDuring(Tree&, int) {}

std::vector<ChangeCase> Cases() {
    return {
        {"created", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.createFile(t.id["docs"], u"notes-2027.txt");
             const std::uint64_t f = t.fs.createFolder(kRoot, u"new folder");
             t.fs.createFile(f, u"inside new folder.txt");
         },
         false, JournalProblem::None},
        {"deleted", Nothing, NothingDuring, [](Tree& t) { t.fs.remove(t.id["old.log"]); }, false,
         JournalProblem::None},
        {"created_and_deleted_in_one_open", Nothing, NothingDuring,
         [](Tree& t) { t.fs.createAndDelete(t.id["docs"], u"~$temp.docx"); }, false,
         JournalProblem::None},
        {"renamed_in_place", Nothing, NothingDuring,
         [](Tree& t) { t.fs.rename(t.id["Report.TXT"], u"Summary.txt"); }, false, JournalProblem::None},
        {"renamed_only_in_case", Nothing, NothingDuring,
         [](Tree& t) { t.fs.rename(t.id["Report.TXT"], u"report.txt"); }, false, JournalProblem::None},
        {"moved", Nothing, NothingDuring,
         [](Tree& t) { t.fs.move(t.id["deep.txt"], t.id["music"], u"deep.txt"); }, false,
         JournalProblem::None},
        {"moved_with_its_halves_in_two_reads", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.move(t.id["deep.txt"], t.id["music"], u"moved.txt", /*splitRead=*/true);
             t.fs.rename(t.id["main.cpp"], u"app.cpp", /*splitRead=*/true);
         },
         false, JournalProblem::None},
        {"folder_moved_with_its_contents", Nothing, NothingDuring,
         [](Tree& t) { t.fs.move(t.id["lib"], t.id["music"], u"library"); }, false,
         JournalProblem::None},
        {"folder_deleted_with_its_contents", Nothing, NothingDuring,
         [](Tree& t) { t.fs.removeTree(t.id["docs"]); }, false, JournalProblem::None},
        {"hard_link_added", Nothing, NothingDuring,
         [](Tree& t) { t.fs.addLink(t.id["linked.txt"], t.id["music"], u"second name.txt"); }, false,
         JournalProblem::None},
        {"hard_link_added_then_removed", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.addLink(t.id["linked.txt"], t.id["music"], u"second name.txt");
             t.fs.removeLink(t.id["linked.txt"], t.id["music"], u"second name.txt");
         },
         false, JournalProblem::None},
        {"first_name_removed_after_a_link_was_added", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.addLink(t.id["linked.txt"], t.id["music"], u"second name.txt");
             t.fs.removeLink(t.id["linked.txt"], kRoot, u"linked.txt");
         },
         false, JournalProblem::None},
        {"record_number_taken_again", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.remove(t.id["old.log"]);
             t.fs.createFile(t.id["sub"], u"reuses old.log's record.txt");
         },
         false, JournalProblem::None},
        {"records_of_versions_2_3_and_4", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.form.v3Every = 2;
             t.fs.form.v4AfterData = true;
             t.fs.createFile(t.id["docs"], u"v3 and v4.bin");
             t.fs.writeData(t.id["main.cpp"]);
             t.fs.rename(t.id["old.log"], u"new.log");
         },
         false, JournalProblem::None},
        {"changed_during_the_scan", Nothing,
         [](Tree& t, int call) {
             // The tree is listed a few entries per call: these land before and after the part
             // already listed, so some are in the scan and all are in the journal.
             if (call == 2) {
                 t.fs.remove(t.id["old.log"]);
                 t.fs.rename(t.id["docs"], u"Documents");
                 t.fs.createFile(kRoot, u"made during the scan.txt");
             }
             if (call == 4) t.fs.move(t.id["main.cpp"], t.id["docs"], u"main.cpp");
         },
         [](Tree& t) { t.fs.createFile(t.id["music"], u"after.txt"); }, false, JournalProblem::None},
        {"replayed_from_an_older_position",
         [](Tree& t) {
             t.fs.createFile(t.id["docs"], u"made before the scan.txt");
             t.fs.rename(t.id["Report.TXT"], u"Renamed before.txt");
             t.fs.remove(t.id["deep.txt"]);
             t.fs.move(t.id["lib"], t.id["music"], u"lib");
         },
         NothingDuring,
         [](Tree& t) {
             t.fs.rename(t.id["Report.TXT"], u"Renamed after.txt");
             t.fs.removeTree(t.id["music"]);
         },
         true, JournalProblem::None},
        {"journal_wrapped_past_the_position", Nothing, NothingDuring,
         [](Tree& t) {
             for (int i = 0; i < 5; ++i) t.fs.createFile(kRoot, u"churn " + std::u16string(1, char16_t(u'0' + i)));
             t.fs.journal().trimBefore(t.fs.journal().nextUsn() - 100);
         },
         false, JournalProblem::EntryDeleted},
        {"new_journal_id", Nothing, NothingDuring,
         [](Tree& t) {
             t.fs.journal().restamp(t.fs.journal().id() + 1);
             t.fs.createFile(kRoot, u"after the new journal.txt");
         },
         false, JournalProblem::OtherJournal},
    };
}

std::vector<SimName> Entries(const Tfileinfos1& files, const Tfileinfos1& dirs) {
    std::vector<SimName> all;
    for (std::size_t i = 0; i < files.size(); ++i)
        all.push_back(SimName{files[i].FileReferenceNumber, files[i].ParentFileReferenceNumber,
                              files[i].strFileName, false});
    for (std::size_t i = 0; i < dirs.size(); ++i)
        all.push_back(SimName{dirs[i].FileReferenceNumber, dirs[i].ParentFileReferenceNumber,
                              dirs[i].strFileName, true});
    std::sort(all.begin(), all.end());
    return all;
}

struct JournalReplayTable : testing::TestWithParam<ChangeCase> {};

TEST_P(JournalReplayTable, ScanPlusReplayHoldsWhatAFreshScanHolds) {
    const ChangeCase& c = GetParam();
    auto state = std::make_shared<SimVolumeState>();
    state->fileSystem = std::make_shared<SimFileSystem>();
    SimFileSystem& fs = *state->fileSystem;
    fs.enumBufferBytes = 400; // a few entries per enumeration call
    Tree tree(fs);
    SimVolumeInstall install(u'D', state);

    const std::int64_t beforeChanges = fs.journal().nextUsn();
    c.beforeScan(tree);
    state->beforeEnumCall = [&](int call) { c.duringScan(tree, call); };
    Tfileinfos1 files, dirs;
    ScanJournalPosition position;
    ASSERT_TRUE(MFTEnumFiles(u'D', files, dirs, &position));
    state->beforeEnumCall = nullptr;
    ASSERT_TRUE(position.known);
    c.afterScan(tree);

    std::vector<JournalRecord> records;
    std::int64_t next = 0;
    const std::int64_t from = c.replayFromBeforeTheChanges ? beforeChanges : position.startUsn;
    const JournalRead read = ReadJournal(u'D', position.journalId, from, records, next);
    if (c.problem != JournalProblem::None) {
        EXPECT_EQ(read.outcome, JournalOutcome::Unusable);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_TRUE(records.empty());
        return;
    }
    ASSERT_EQ(read.outcome, JournalOutcome::Read) << int(read.problem);
    EXPECT_EQ(next, fs.journal().nextUsn());
    EXPECT_FALSE(records.empty()) << "every case changes the volume after the position";

    // The fresh scan, and the names it cannot list.
    Tfileinfos1 freshFiles, freshDirs;
    ASSERT_TRUE(MFTEnumFiles(u'D', freshFiles, freshDirs));
    const std::vector<SimName> fresh = Entries(freshFiles, freshDirs);
    ASSERT_EQ(fresh, fs.enumerated());
    std::vector<SimName> expected;
    const std::vector<SimName> names = fs.names();
    std::set_difference(names.begin(), names.end(), fresh.begin(), fresh.end(),
                        std::back_inserter(expected));
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    std::sort(expected.begin(), expected.end());

    // The program asks the file system whether a link named in a record exists; the simulated
    // volume answers from its tree.
    const std::vector<SimName> now = fs.names();
    const LinkExists linkExists = [&](std::uint64_t frn, std::uint64_t parent, std::u16string_view name) {
        return std::optional<bool>(std::any_of(now.begin(), now.end(), [&](const SimName& n) {
            return n.frn == frn && n.parent == parent && n.name == name;
        }));
    };
    const ReplayResult replayed = ReplayForTable(files, dirs, records, kRoot, linkExists);
    ASSERT_TRUE(replayed.applied) << replayed.why;
    EXPECT_EQ(Entries(files, dirs), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, JournalReplayTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.what);
                         });

} // namespace
