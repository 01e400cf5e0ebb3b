/*
 * Feeds change journal records to ApplyJournalRecords and checks that the file and folder lists
 * end up holding what the changed volume would. Index bundles the two lists with the state of a
 * rename whose halves arrive in separate batches, so batches must go to the same Index in order.
 * Results are compared as sorted entries, leaving out removed elements, since the order within the
 * lists is not what these tests are about. The tables of cases run once exactly and, apart from
 * the faults, once more as a replay. Later tests cover folder paths, the editor beneath the
 * records, searches over changed lists, and the removal and compaction of list elements.
 */
#include "search/index_changes.h"

#include "search/build_folder_path.h"
#include "search/folder_number_map.h"
#include "search/search_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Base() has no entry with this number; its top folders only name it as their parent. Index::apply
// passes it as the root, so that they do not count as lying under an unknown folder.
constexpr std::uint64_t kRoot = 5;
constexpr std::uint32_t kCreate = kUsnReasonFileCreate;
constexpr std::uint32_t kDelete = kUsnReasonFileDelete;
constexpr std::uint32_t kOld = kUsnReasonRenameOldName;
constexpr std::uint32_t kNew = kUsnReasonRenameNewName;
constexpr std::uint32_t kLink = kUsnReasonHardLinkChange;
constexpr std::uint32_t kClose = kUsnReasonClose;
constexpr std::uint32_t kExtend = kUsnReasonDataExtend;

// An entry as a test writes it: folder or file, number, parent, name.
struct E {
    bool folder;
    std::uint64_t ref;
    std::uint64_t parent;
    std::u16string name;
    // Orders by every field, the same ones equality compares, so two sorted lists with the same
    // entries match element by element. Files come before folders, as false sorts before true.
    friend bool operator<(const E& a, const E& b) {
        return std::tie(a.folder, a.ref, a.parent, a.name) < std::tie(b.folder, b.ref, b.parent, b.name);
    }
    friend bool operator==(const E&, const E&) = default;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as E.
// Units beyond ASCII print as question marks.
void PrintTo(const E& e, std::ostream* os) {
    *os << (e.folder ? "dir " : "file ") << e.ref << " in " << e.parent << " '";
    for (char16_t u : e.name) *os << (u < 128 ? char(u) : '?');
    *os << "'";
}

JournalRecord R(std::uint32_t reason, const E& e) {
    JournalRecord r;
    r.reason = reason;
    r.fileReference = e.ref;
    r.parentReference = e.parent;
    // The directory attribute is how a record tells a folder from a file, and so which of the two
    // lists it concerns.
    r.attributes = e.folder ? kFileAttributeDirectory : 0x20;
    r.name = e.name;
    return r;
}

struct Index {
    Tfileinfos1 files, dirs;
    SplitRenames split; // from one batch to the next, as the window keeps it
    explicit Index(const std::vector<E>& entries) {
        for (const E& e : entries) (e.folder ? dirs : files).append(e.name, e.ref, e.parent);
    }
    // The entries the lists hold, removed ones left out, sorted.
    std::vector<E> entries() const {
        std::vector<E> v;
        for (int f = 0; f < 2; ++f) {
            const Tfileinfos1& l = f ? dirs : files;
            // A removed element keeps its index until the list is compacted, so the walk covers
            // the full size and asks about each one.
            for (std::size_t i = 0; i < l.size(); ++i)
                if (!l.removed(i))
                    v.push_back(E{f == 1, l.fileReferenceNumber(i), l.parentFileReferenceNumber(i), l.name(i).str()});
        }
        std::sort(v.begin(), v.end());
        return v;
    }
    // The options come by value, so filling in the root leaves the caller's copy alone. Passing
    // the member split lets an old name at the end of one call meet its new name in the next; with
    // a fresh one for each call, the cases split across reads would lose the pair.
    JournalApplyResult apply(const std::vector<JournalRecord>& records, JournalApplyOptions o = {}) {
        if (!o.rootReference) o.rootReference = kRoot;
        return ApplyJournalRecords(records, files, dirs, o, &split);
    }
};

std::vector<E> Sorted(std::vector<E> v) {
    std::sort(v.begin(), v.end());
    return v;
}

const E kDocs{true, 10, kRoot, u"docs"};
const E kMusic{true, 11, kRoot, u"music"};
const E kSub{true, 12, 10, u"sub"};
const E kA{false, 100, 10, u"a.txt"};
const E kB{false, 101, 12, u"b.txt"};
const E kWide{false, 102, 11, u"歌曲.mp3"};

std::vector<E> Base() { return {kDocs, kMusic, kSub, kA, kB, kWide}; }

// Folder flag and number stay the same, so the result is the same file or folder under another
// name or parent. That is how the tests write the second half of a rename, or a further hard link.
E With(E e, std::uint64_t parent, std::u16string name) {
    e.parent = parent;
    e.name = std::move(name);
    return e;
}

struct Case {
    const char* name;
    std::vector<std::vector<JournalRecord>> batches; // each one ApplyJournalRecords
    std::vector<E> expected;                         // with Base() before
    // True when some batch must ask for a rebuild. The expected entries then describe the lists as
    // that batch left them.
    bool needsRebuild = false;
    bool mayRepeat = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const E kNewFile{false, 200, 12, u"new.log"};
const E kNewDir{true, 201, 11, u"albums"};

// Each entry in drop must be one of Base(), because find's result goes to erase unchecked. A
// rename therefore drops the old entry and adds the new one, while a file created by the case
// itself is only added under its last name.
std::vector<E> BaseWith(std::vector<E> add, std::vector<E> drop = {}) {
    std::vector<E> v = Base();
    for (const E& d : drop) v.erase(std::find(v.begin(), v.end(), d));
    v.insert(v.end(), add.begin(), add.end());
    return Sorted(v);
}

// Each row is used twice, by JournalCases and by JournalRepeats, so a new one must also withstand
// being applied a second time from its start. The rows copy the entry constants above while the
// program starts up, so those constants have to stay defined before this table.
const Case kCases[] = {
    {"CreateAsTheOpenGoesOn",
     {{R(kCreate, kNewFile), R(kCreate | kExtend, kNewFile), R(kCreate | kExtend | kClose, kNewFile)}},
     BaseWith({kNewFile})},
    {"CreateFolderThenFileInIt",
     {{R(kCreate | kClose, kNewDir), R(kCreate | kClose, E{false, 202, 201, u"x.flac"})}},
     BaseWith({kNewDir, E{false, 202, 201, u"x.flac"}})},
    {"Delete", {{R(kDelete | kClose, kB)}}, BaseWith({}, {kB})},
    {"DeleteOfWhatIsGoneDoesNothing", {{R(kDelete | kClose, kNewFile)}}, BaseWith({})},
    {"CreateAndDeleteInOneRecord", {{R(kCreate | kDelete | kClose, kNewFile)}}, BaseWith({})},
    {"CreateThenDeleteInTwoRecords",
     {{R(kCreate, kNewFile), R(kCreate | kDelete, kNewFile), R(kCreate | kDelete | kClose, kNewFile)}},
     BaseWith({})},
    {"RenameInPlace",
     {{R(kOld, kA), R(kNew, With(kA, 10, u"b.txt")), R(kNew | kClose, With(kA, 10, u"b.txt"))}},
     BaseWith({With(kA, 10, u"b.txt")}, {kA})},
    {"RenameToALongerName",
     {{R(kOld, kA), R(kNew | kClose, With(kA, 10, u"a much longer name.txt"))}},
     BaseWith({With(kA, 10, u"a much longer name.txt")}, {kA})},
    {"RenameToAWideName",
     {{R(kOld, kA), R(kNew | kClose, With(kA, 10, u"报告"))}},
     BaseWith({With(kA, 10, u"报告")}, {kA})},
    {"WideNameRenamedNarrow",
     {{R(kOld, kWide), R(kNew | kClose, With(kWide, 11, u"song.mp3"))}},
     BaseWith({With(kWide, 11, u"song.mp3")}, {kWide})},
    {"CaseOnlyRename",
     {{R(kOld, kA), R(kNew | kClose, With(kA, 10, u"A.TXT"))}},
     BaseWith({With(kA, 10, u"A.TXT")}, {kA})},
    {"MoveToAnotherFolder",
     {{R(kOld, kA), R(kNew, With(kA, 11, u"a.txt")), R(kNew | kClose, With(kA, 11, u"a.txt"))}},
     BaseWith({With(kA, 11, u"a.txt")}, {kA})},
    {"FolderMovedItsContentsFollow",
     {{R(kOld, kSub), R(kNew | kClose, With(kSub, 11, u"sub"))}},
     BaseWith({With(kSub, 11, u"sub")}, {kSub})},
    {"RenamePairSplitAcrossTwoReads",
     {{R(kCreate | kClose, kNewFile), R(kOld, kNewFile)},
      {R(kNew, With(kNewFile, 10, u"moved.log")), R(kNew | kClose, With(kNewFile, 10, u"moved.log"))}},
     BaseWith({With(kNewFile, 10, u"moved.log")})},
    {"FolderRenamePairSplitAcrossTwoReads",
     {{R(kOld, kSub)}, {R(kNew | kClose, With(kSub, 10, u"renamed"))}},
     BaseWith({With(kSub, 10, u"renamed")}, {kSub})},
    {"HardLinkAdded",
     {{R(kLink, With(kA, 11, u"link.txt")), R(kLink | kClose, With(kA, 11, u"link.txt"))}},
     BaseWith({With(kA, 11, u"link.txt")})},
    {"HardLinkRemovedWithItsDelete",
     {{R(kLink, With(kA, 11, u"link.txt"))}, {R(kLink | kDelete | kClose, kA)}},
     BaseWith({With(kA, 11, u"link.txt")}, {kA})},
    {"OneLinkOfTwoRenamed",
     {{R(kLink | kClose, With(kA, 11, u"link.txt"))},
      {R(kOld, With(kA, 11, u"link.txt")), R(kNew | kClose, With(kA, 11, u"link2.txt"))}},
     BaseWith({With(kA, 11, u"link2.txt")})},
    // The other link must stay: the new name comes beside it, it is not renamed.
    {"OneLinkOfTwoRenamedAcrossTwoReads",
     {{R(kLink | kClose, With(kA, 11, u"link.txt"))},
      {R(kOld, With(kA, 11, u"link.txt"))},
      {R(kNew | kClose, With(kA, 12, u"link.txt"))}},
     BaseWith({With(kA, 12, u"link.txt")})},
    {"DeleteOfAFileTakesEveryName",
     {{R(kLink | kClose, With(kA, 11, u"link.txt"))}, {R(kDelete | kClose, kA)}},
     BaseWith({}, {kA})},
    {"CreateOfAnEntryThereUpdatesIt", {{R(kCreate | kClose, With(kA, 12, u"again.txt"))}},
     BaseWith({With(kA, 12, u"again.txt")}, {kA})},
    {"CreateOfTheVeryEntryDoesNothing", {{R(kCreate | kClose, kA)}}, BaseWith({})},
    {"OtherReasonsDoNothing",
     {{R(kExtend | kUsnReasonBasicInfoChange | kClose, With(kA, 12, u"elsewhere"))}}, BaseWith({})},
    {"FolderDeletedItsLeftoversKept", {{R(kDelete | kClose, kSub)}}, BaseWith({}, {kSub})},
    {"FileUnderAnUnknownFolderKept", {{R(kCreate | kClose, E{false, 300, 999, u"orphan"})}},
     BaseWith({E{false, 300, 999, u"orphan"}})},
    {"FolderUnderAnUnknownFolderLaterRemovedIsNoFault",
     {{R(kCreate | kClose, E{true, 301, 999, u"tmp"}), R(kDelete | kClose, E{true, 301, 999, u"tmp"})}},
     BaseWith({})},
    // The same old name seen again while catching up is what a repeated rename looks like.
    {"OldNameWithNoEntryRepeated",
     {{R(kOld, kNewFile), R(kNew | kClose, With(kNewFile, 10, u"x"))}},
     BaseWith({With(kNewFile, 10, u"x")}), false, true},
};

// Faults: the index cannot follow, and says so rather than guessing.
const Case kFaults[] = {
    {"UnknownReasonBit", {{R(0x01000000u | kClose, kA)}}, BaseWith({}), true},
    {"OldNameWithNoEntry", {{R(kOld, kNewFile), R(kNew, With(kNewFile, 10, u"x"))}}, BaseWith({}), true},
    {"FolderUnderAnUnknownFolder", {{R(kCreate | kClose, E{true, 301, 999, u"tmp"})}},
     BaseWith({E{true, 301, 999, u"tmp"}}), true},
    {"FolderMovedUnderAnUnknownFolder", {{R(kOld, kSub), R(kNew | kClose, With(kSub, 998, u"sub"))}},
     BaseWith({With(kSub, 998, u"sub")}, {kSub}), true},
};

class JournalCases : public testing::TestWithParam<Case> {};

TEST_P(JournalCases, GiveTheEntriesOfTheChangedVolume) {
    const Case& c = GetParam();
    Index index(Base());
    bool rebuild = false;
    for (const auto& batch : c.batches) {
        JournalApplyOptions o;
        o.mayRepeat = c.mayRepeat;
        rebuild |= index.apply(batch, o).needsRebuild;
        // Stops at the first fault, so later batches cannot disturb what is compared.
        // FolderUnderAnUnknownFolder, for instance, expects "tmp" in the list even though a
        // rebuild was asked for.
        if (rebuild) break;
    }
    EXPECT_EQ(rebuild, c.needsRebuild);
    EXPECT_EQ(index.entries(), c.expected);
}

class JournalRepeats : public testing::TestWithParam<Case> {};

TEST_P(JournalRepeats, AppliedTwiceGiveWhatOnceGave) {
    const Case& c = GetParam();
    // Both go through the batches once; then twice gets them all again from the first, as if the
    // reading position had been saved too early. Old names that are already gone must not count as
    // faults in that second pass, which is why mayRepeat is set.
    Index once(Base()), twice(Base());
    JournalApplyOptions o;
    o.mayRepeat = true;
    for (const auto& batch : c.batches) once.apply(batch, o);
    for (const auto& batch : c.batches) twice.apply(batch, o);
    for (const auto& batch : c.batches) EXPECT_FALSE(twice.apply(batch, o).needsRebuild);
    EXPECT_EQ(twice.entries(), once.entries());
}

std::string CaseName(const testing::TestParamInfo<Case>& i) { return i.param.name; }
INSTANTIATE_TEST_SUITE_P(Changes, JournalCases, testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Faults, JournalCases, testing::ValuesIn(kFaults), CaseName);
// The faults are left out here, because the repeat test demands that no rebuild is asked for.
INSTANTIATE_TEST_SUITE_P(Changes, JournalRepeats, testing::ValuesIn(kCases), CaseName);

TEST(JournalApply, CountsItsChangesAndSaysWhenNamesChanged) {
    Index index(Base());
    JournalApplyResult r = index.apply({R(kCreate | kClose, kNewFile), R(kDelete | kClose, kB)});
    EXPECT_EQ(r.applied, 2u);
    EXPECT_TRUE(r.namesChanged);
    // Neither record alters anything: extending data touches no name, and the create describes an
    // entry the list already holds exactly. So the count is 0, although two records were read.
    r = index.apply({R(kExtend | kClose, kA), R(kCreate | kClose, kA)});
    EXPECT_EQ(r.applied, 0u);
    EXPECT_FALSE(r.namesChanged);
}

TEST(JournalApply, RenameThatFitsKeepsTheElementInPlace) {
    Index index(Base());
    // "A.txt" is as long as "a.txt", so the new name goes into the old one's room and element 0
    // stays element 0, even though the parent changes from 10 to 11. A removal followed by an
    // append would leave four elements and one removed.
    index.apply({R(kOld, kA), R(kNew | kClose, With(kA, 11, u"A.txt"))});
    ASSERT_EQ(index.files.size(), 3u);
    EXPECT_EQ(index.files[0], (TFileInfo1{u"A.txt", 100, 11}));
    EXPECT_EQ(index.files.removedCount(), 0u);
}

// A sequence of every kind of change, read from each position up to the one the index stands at:
// the older positions repeat changes the index holds, and must end where the exact one ends.
TEST(JournalApply, ReplayFromAnOlderPositionGivesTheSameIndex) {
    const E link = With(kA, 11, u"link.txt");
    const E moved = With(kSub, 11, u"sub");
    // Each old name must be the one its file bears at that point, so the order of the records
    // matters. Several changes cancel out: a.txt is renamed and later named back, the link comes
    // and goes, and folder 204 and file 205 are created and deleted. Replays thus pass through
    // states of which the final index shows nothing.
    const std::vector<JournalRecord> journal = {
        R(kCreate, kNewFile), R(kCreate | kExtend | kClose, kNewFile),
        R(kOld, kA), R(kNew, With(kA, 10, u"renamed.txt")), R(kNew | kClose, With(kA, 10, u"renamed.txt")),
        R(kLink | kClose, link),
        R(kCreate | kClose, kNewDir), R(kCreate | kClose, E{false, 202, 201, u"x.flac"}),
        R(kOld, kSub), R(kNew | kClose, moved),
        R(kOld, kNewFile), R(kNew | kClose, With(kNewFile, 201, u"a much longer name than before.log")),
        R(kCreate | kDelete | kClose, E{false, 203, 10, u"tmp"}),
        R(kOld, With(kA, 10, u"renamed.txt")), R(kNew | kClose, With(kA, 10, u"a.txt")),
        R(kDelete | kClose, kB),
        R(kCreate | kClose, E{true, 204, 201, u"deep"}), R(kCreate | kClose, E{false, 205, 204, u"in deep"}),
        R(kDelete | kClose, E{false, 205, 204, u"in deep"}), R(kDelete | kClose, E{true, 204, 201, u"deep"}),
        R(kLink | kDelete | kClose, link),
        R(kOld, kWide), R(kNew | kClose, With(kWide, 201, u"歌曲 (1).mp3")),
    };
    // Takes the records from `from` up to but not including `to`, so span(0, at) and span(at,
    // size) meet without a gap or an overlap.
    auto span = [&](std::size_t from, std::size_t to) {
        return std::vector<JournalRecord>(journal.begin() + std::ptrdiff_t(from), journal.begin() + std::ptrdiff_t(to));
    };
    Index whole(Base());
    ASSERT_FALSE(whole.apply(journal).needsRebuild);
    const std::vector<E> expected = whole.entries();
    // The reference for all the replays below is itself compared with entries written out by hand,
    // or a fault shared by the exact run and the replays would go unseen.
    EXPECT_EQ(expected, Sorted({kDocs, kMusic, moved, kNewDir, kA, E{false, 202, 201, u"x.flac"},
                                With(kNewFile, 201, u"a much longer name than before.log"),
                                With(kWide, 201, u"歌曲 (1).mp3")}));
    // Both ends are included, so the index is also tried untouched and fully up to date. The 23
    // records give 300 pairs of `at` and `from`.
    for (std::size_t at = 0; at <= journal.size(); ++at) {
        // The index as it stands at `at`, read exactly in two parts split anywhere.
        Index exact(Base());
        ASSERT_FALSE(exact.apply(span(0, at)).needsRebuild) << at;
        for (std::size_t from = 0; from <= at; ++from) {
            // The copy takes the pending half of a rename with it, which matters when `at` falls
            // between an old name and its new one.
            Index replayed = exact;
            JournalApplyOptions o;
            o.mayRepeat = true;
            ASSERT_FALSE(replayed.apply(span(from, journal.size()), o).needsRebuild) << from << " " << at;
            EXPECT_EQ(replayed.entries(), expected) << "from " << from << " with the index at " << at;
        }
    }
}

TEST(JournalApply, MovedFolderPathOfItsContentsFollowsWithTheMapKept) {
    Index index(Base());
    // The path is put together by following parents: 12 lies in 10, 10 lies in 5, and no folder
    // has the number 5, so the drive's root comes first.
    EXPECT_EQ(BuildFolderPath(u'C', index.dirs, 12), u"C:\\docs\\sub\\");
    // Holding the pointer keeps this map alive, so a map built later could not turn up at the same
    // address and pass the comparisons below for the old one.
    const std::shared_ptr<const FolderNumberMap> before = FolderNumberMapOf(index.dirs);
    index.apply({R(kOld, kSub), R(kNew | kClose, With(kSub, 11, u"sub"))});
    // The file b.txt names folder 12: its path follows the folder.
    EXPECT_EQ(BuildFolderPath(u'C', index.dirs, index.files.parentFileReferenceNumber(1)), u"C:\\music\\sub\\");
    EXPECT_EQ(FolderNumberMapOf(index.dirs).get(), before.get()) << "the map was built again";
    // The new name is 21 units long where "sub" had 3, so it cannot go into the old room. The path
    // must follow and the map must still be kept.
    index.apply({R(kOld, With(kSub, 11, u"sub")), R(kNew | kClose, With(kSub, 11, u"a longer name for sub"))});
    EXPECT_EQ(BuildFolderPath(u'C', index.dirs, 12), u"C:\\music\\a longer name for sub\\");
    index.apply({R(kCreate | kClose, kNewDir), R(kCreate | kClose, E{true, 205, 201, u"x"})});
    EXPECT_EQ(BuildFolderPath(u'C', index.dirs, 205), u"C:\\music\\albums\\x\\");
    index.apply({R(kDelete | kClose, E{true, 205, 201, u"x"})});
    // The number no longer leads to a folder, so only the root is left of the path.
    EXPECT_EQ(BuildFolderPath(u'C', index.dirs, 205), u"C:\\");
    EXPECT_EQ(FolderNumberMapOf(index.dirs).get(), before.get());
}

TEST(IndexEditor, RemoveFolderTreeTakesEverythingBelow) {
    Index index(Base());
    index.files.append(u"c.txt", 103, 11);
    {
        // The editor is told of no references beforehand, so it has to find the contents of the
        // tree by itself. It goes out of scope before the lists are read again.
        IndexEditor editor(index.files, index.dirs, std::vector<std::uint64_t>{});
        EXPECT_EQ(editor.RemoveFolderTree(10), 4u); // docs, sub, a.txt, b.txt
        // Only folder 10 was named in the call; 12 lies inside it and must have gone with it.
        EXPECT_FALSE(editor.HasFolder(12));
    }
    // c.txt, added to folder 11 above, shows that a file outside the tree stays.
    EXPECT_EQ(index.entries(), Sorted({kMusic, kWide, E{false, 103, 11, u"c.txt"}}));
    EXPECT_EQ(BuildFolderPath(u'C', index.dirs, 12), u"C:\\");
}

TEST(IndexEditor, HardLinksAreSeparateEntries) {
    Index index(Base());
    IndexEditor editor(index.files, index.dirs, std::vector<std::uint64_t>{100});
    EXPECT_TRUE(editor.AddName(100, 11, u"link", false));
    // The same number, parent and name again is no new link, so nothing is added.
    EXPECT_FALSE(editor.AddName(100, 11, u"link", false));
    EXPECT_EQ(editor.EntriesOf(100, false).size(), 2u);
    // With two names a create cannot tell which to update: it adds.
    EXPECT_TRUE(editor.AddOrUpdate(100, 12, u"third", false));
    EXPECT_TRUE(editor.RemoveName(100, 10, u"a.txt", false));
    EXPECT_FALSE(editor.RemoveName(100, 10, u"a.txt", false));
    // The names were a.txt, link and third. With a.txt taken away just above, two are left to
    // remove.
    EXPECT_EQ(editor.RemoveAll(100, false), 2u);
    EXPECT_TRUE(editor.EntriesOf(100, false).empty());
}

TEST(IndexEditor, ReferencesNotGatheredAreFoundToo) {
    Index index(Base());
    IndexEditor editor(index.files, index.dirs, std::vector<std::uint64_t>{});
    EXPECT_EQ(editor.EntriesOf(101, false), std::vector<std::size_t>{1});
    EXPECT_TRUE(editor.Rename(101, 12, u"b.txt", 12, u"B.TXT", false));
    // The entry is called "B.TXT" by now. Old names are matched with their case, so "b.txt" finds
    // nothing to rename.
    EXPECT_FALSE(editor.Rename(101, 12, u"b.txt", 12, u"c", false));
}

// Searches after removals, renames and moves answer as a search over a list built afresh from
// the same entries, before and after the removed elements are compacted away.
TEST(JournalApply, SearchAfterChangesAnswersAsAFreshList) {
    // A fixed seed gives the same names and changes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::u16string alphabet = u"abcdefxyz.报告é ";
    auto randomName = [&](std::size_t max) {
        std::u16string s;
        const std::size_t n = 1 + rng() % max;
        for (std::size_t k = 0; k < n; ++k) s += alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<E> entries;
    // Each folder's parent is one made before it, so there can be no cycles. Folder 0 goes under
    // the root, which also avoids a remainder by zero.
    for (std::uint64_t d = 0; d < 200; ++d) entries.push_back(E{true, 1000 + d, d ? 1000 + rng() % d : kRoot, randomName(12)});
    for (std::uint64_t f = 0; f < 6000; ++f) entries.push_back(E{false, 5000 + f, 1000 + rng() % 200, randomName(20)});
    Index index(entries);
    std::vector<JournalRecord> batch;
    for (int k = 0; k < 300; ++k) {
        // The first 200 entries are folders; skipping them makes each pick a file.
        const E& e = entries[200 + rng() % 6000];
        switch (k % 4) {
        case 0: batch.push_back(R(kDelete | kClose, e)); break;
        case 1: batch.push_back(R(kOld, e)); batch.push_back(R(kNew | kClose, With(e, e.parent, randomName(30)))); break;
        case 2: batch.push_back(R(kOld, e)); batch.push_back(R(kNew | kClose, With(e, 1000 + rng() % 200, e.name))); break;
        // Files made above have numbers from 5000 to 10999, so 20000 + k is new each time.
        case 3: batch.push_back(R(kCreate | kClose, E{false, 20000u + std::uint64_t(k), 1000, randomName(25)})); break;
        }
    }
    JournalApplyOptions o;
    o.mayRepeat = true; // the random picks can name one entry twice
    // The first round below is about searching lists with removed elements still in them, so they
    // must not be compacted during the apply. The assertion on removedCount makes sure of that.
    o.compactShare = 1.0;
    ASSERT_FALSE(index.apply(batch, o).needsRebuild);
    ASSERT_GT(index.files.removedCount(), 0u);
    // Built only from the entries still there, so it has no removed elements and none of the marks
    // the changes left in the store.
    auto fresh = [&] {
        std::vector<E> live = index.entries();
        return Index(live);
    };
    auto results = [](const Index& ix, std::u16string_view text, const SearchTuning& t) {
        Tfileinfos1 out;
        SearchNames(text, ix.files, ix.dirs, true, out, nullptr, t);
        std::vector<TFileInfo1> v;
        for (std::size_t i = 0; i < out.size(); ++i) v.push_back(out[i]);
        // The fresh list was filled in sorted order and the changed one was not, so the matches
        // come out in different orders and have to be sorted before they are compared.
        std::sort(v.begin(), v.end(), [](const TFileInfo1& a, const TFileInfo1& b) {
            return std::tie(a.FileReferenceNumber, a.ParentFileReferenceNumber, a.strFileName) <
                   std::tie(b.FileReferenceNumber, b.ParentFileReferenceNumber, b.strFileName);
        });
        return v;
    };
    SearchTuning sparse = DefaultSearchTuning();
    sparse.threads = 1;
    // Small slices and room for only three hits make the search run out of room and carry on many
    // times, even in lists of this size.
    sparse.sliceBytes = 256;
    sparse.hitRoom = 3;
    sparse.stretchElements = 100;
    SearchTuning twoThreads = DefaultSearchTuning();
    twoThreads.threads = 2;
    // These lists are small, so without a minimum of 0 the search might not be split at all.
    twoThreads.minStoreBytesForTwoThreads = 0;
    // The first round searches with removed elements in the lists. It ends by compacting them, so
    // the second asks the same of the compacted lists, against a reference built anew.
    for (int round = 0; round < 2; ++round) {
        const Index reference = fresh();
        ASSERT_TRUE(index.files.namesInOrder());
        // The third text is a character the alphabet does not have, so for it both lists must give
        // no match.
        for (const std::u16string text : {u"a", u"xy", u"報", u"报告", u"é ", u"z.", u"abc"})
            for (const SearchTuning& t : {sparse, twoThreads})
                EXPECT_EQ(results(index, text, t), results(reference, text, t)) << round;
        CompactIndex(index.files, index.dirs);
        EXPECT_EQ(index.files.removedCount(), 0u);
        EXPECT_EQ(index.entries(), reference.entries());
    }
}

TEST(Tfileinfos1Removal, CompactKeepsOrderAndFreesTheRoom) {
    Tfileinfos1 list;
    std::vector<TFileInfo1> kept;
    for (std::uint64_t i = 0; i < 70000; ++i) {
        // Lengths run from 1 to 40, and each third name is made of characters from U+0100 on, so
        // narrow and wide names alternate through the store. Element 0 is one "Ā", element 1 is
        // "bb".
        std::u16string name(1 + i % 40, char16_t(i % 3 == 0 ? u'Ā' + i % 7 : u'a' + i % 26));
        list.append(name, i, i / 10);
        // Leaves out just the elements removed below: 1, 4, 7 and so on up to 69997, which makes
        // 23333.
        if (i % 3 != 1) kept.push_back(TFileInfo1{name, i, i / 10});
    }
    const std::size_t before = list.memoryBytes();
    for (std::size_t i = 1; i < 70000; i += 3) list.remove(i);
    EXPECT_EQ(list.removedCount(), 23333u);
    EXPECT_TRUE(list.removed(1));
    EXPECT_TRUE(list.name(1).empty());
    list.compact();
    ASSERT_EQ(list.size(), kept.size());
    EXPECT_LT(list.memoryBytes(), before);
    // A list that never held the removed names. Steps, checkpoints and wide indices must equal its
    // own, so compaction has to work them out anew rather than carry the old ones over.
    Tfileinfos1 fresh;
    for (const TFileInfo1& e : kept) fresh.push_back(e);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(list[i], kept[i]) << i;
        ASSERT_EQ(list.nameStep(i), fresh.nameStep(i)) << i;
    }
    EXPECT_EQ(list.checkpoints(), fresh.checkpoints());
    EXPECT_EQ(list.wideIndices(), fresh.wideIndices());
    // Appends go on after the compacted names.
    list.append(u"after", 1, 2);
    EXPECT_EQ(list[list.size() - 1], (TFileInfo1{u"after", 1, 2}));
    EXPECT_TRUE(list.namesInOrder());
}

TEST(Tfileinfos1Removal, RenameInPlaceOnlyWhenItFits) {
    Tfileinfos1 list;
    list.append(u"abcdef", 1, 2);
    list.append(u"报告书", 3, 4);
    EXPECT_TRUE(list.renameInPlace(0, u"xyz"));
    // "longer" has six letters, as many as the first name had, yet it no longer fits: after the
    // rename to "xyz" the element has room for three.
    EXPECT_FALSE(list.renameInPlace(0, u"longer"));
    EXPECT_FALSE(list.renameInPlace(0, u"报"));
    EXPECT_TRUE(list.renameInPlace(1, u"报"));
    EXPECT_FALSE(list.renameInPlace(1, u"ab")); // a narrow name in a wide one's room
    EXPECT_EQ(list[0].strFileName, u"xyz");
    EXPECT_EQ(list[1].strFileName, u"报");
    // Element 1 is still listed as wide after its name shrank, and the refused wide name has left
    // no trace of element 0 here.
    EXPECT_EQ(list.wideIndices(), std::vector<std::uint32_t>{1});
    Tfileinfos1 copy = list; // a copy keeps removed elements removed
    copy.remove(0);
    Tfileinfos1 again = copy;
    EXPECT_TRUE(again.removed(0));
    EXPECT_EQ(again.removedCount(), 1u);
}

} // namespace
