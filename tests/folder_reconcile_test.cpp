// Following a walked tree: a watch (the scripted stand-in, delivering what the system's call
// delivers) names the folders that changed, the reconcile lists them again, and the changes applied
// to the index give the entries a fresh walk of the changed tree gives, with the same numbers.
#include "platform/folder_listing.h"
#include "platform/folder_watch.h"
#include "scan/assigned_reference.h"
#include "scan/folder_reconcile.h"
#include "scan/folder_walk.h"
#include "search/folder_changes_apply.h"
#include "support/folder_lister_stub.h"
#include "support/scripted_folder_watch.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FolderNotification;
using platform::FolderWatchReport;
using platform::kFileActionAdded;
using platform::kFileActionRemoved;
using platform::kFileActionRenamedNewName;
using platform::kFileActionRenamedOldName;

namespace {

// Builds real trees in a temporary folder, walks them into two index lists, changes them on disk,
// and compares the followed lists with freshly walked ones. FollowedTree holds the folder and the
// lists; Walk has to run before Follow or Apply, which need the root's number and the entries it
// stores. Follow turns scripted reads into reports, and each Changed report goes through
// ReconcileFolders and then ApplyFolderChanges. EntriesOf flattens both lists to sorted path, kind
// and number, so two indexes compare equal whatever order they store their entries in.
struct IndexedEntry {
    std::u16string path;
    bool folder = false;
    std::uint64_t number = 0;
    friend auto operator<=>(const IndexedEntry&, const IndexedEntry&) = default;
};

// Used for failure messages only, in the narrow encoding fs::path uses; paths are compared as
// UTF-16.
std::string Utf8(const std::u16string& s) {
    return fs::path(s).string();
}

// Every live entry of the index, its path rebuilt from the folder numbers, sorted. A path whose
// chain of folders breaks starts with "?".
std::vector<IndexedEntry> EntriesOf(const Tfileinfos1& files, const Tfileinfos1& dirs, std::uint64_t root) {
    // Maps a live folder's number to its slot in dirs. Removed folders are left out, so an entry
    // still hanging under one gets a broken path instead of a plausible one.
    std::map<std::uint64_t, std::size_t> folders;
    for (std::size_t i = 0; i < dirs.size(); ++i)
        if (!dirs.removed(i)) folders[dirs.fileReferenceNumber(i)] = i;
    // Climbs from a parent number to the root and adds names on the way back, so parents 2026,
    // reports and docs give "docs\reports\2026\". The root is tested first and needs no entry of
    // its own.
    std::function<std::u16string(std::uint64_t, int)> pathOf = [&](std::uint64_t n, int depth) -> std::u16string {
        if (n == root) return u"";
        const auto it = folders.find(n);
        // The depth limit ends a climb whose parents form a loop. The "?" stands where the root
        // would be, so it becomes the first character of the whole path.
        if (it == folders.end() || depth > 1000) return u"?";
        return pathOf(dirs.parentFileReferenceNumber(it->second), depth + 1) + dirs.name(it->second).str() + u"\\";
    };
    std::vector<IndexedEntry> out;
    for (const Tfileinfos1* list : {&dirs, &files})
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (list->removed(i)) continue;
            // pathOf returns either nothing or text ending in a backslash, so the name can be
            // joined without a separator.
            out.push_back({pathOf(list->parentFileReferenceNumber(i), 0) + list->name(i).str(), list == &dirs,
                           list->fileReferenceNumber(i)});
        }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Describe(const std::vector<IndexedEntry>& entries) {
    std::string out;
    for (const IndexedEntry& e : entries) out += Utf8(e.path) + (e.folder ? "\\ " : " ") + std::to_string(e.number) + "\n";
    return out;
}

// A tree under a temporary folder, its walked index, and the steps that follow it.
class FollowedTree {
  public:
    FollowedTree() : root_(folder_.windows()) {}

    void Folder(const std::string& rel) { fs::create_directories(Host(rel)); }
    // A stream that cannot open its file fails silently here, so the parent folder has to be made
    // first; Folder makes all missing levels in one call.
    void File(const std::string& rel) { std::ofstream(Host(rel)) << "x"; }
    void Rename(const std::string& from, const std::string& to) { fs::rename(Host(from), Host(to)); }
    void Remove(const std::string& rel) { fs::remove_all(Host(rel)); }
    // Test paths use backslashes, as the notifications do; they become slashes so that
    // std::filesystem splits them on any host.
    fs::path Host(const std::string& rel) const {
        std::string r = rel;
        std::replace(r.begin(), r.end(), '\\', '/');
        return folder_.host() / fs::path(r);
    }
    // Callers append names directly to this, as in root() + u"docs\\", so it has to end with a
    // separator.
    const std::u16string& root() const { return root_; }

    // A failed ASSERT leaves only this method: the test is marked as failed, but its body runs on.
    void Walk() {
        ASSERT_TRUE(FolderWalkTree(root_, files_, dirs_));
        ASSERT_TRUE(IndexRootNumber(root_, files_, dirs_, rootNumber_));
    }

    // Runs the scripted reads through a watch, reconciling and applying each report as it comes.
    // Returns the reports.
    std::vector<FolderWatchReport> Follow(std::vector<ScriptedRead> reads) {
        // A failed read ends the watch: nothing after it is reported.
        std::size_t count = 0;
        // Expects one report for each read, up to and including the first failure. Errors of
        // overflow, 0, 0, 21, 0 give a count of 4. This has to be counted before the reads are
        // moved into the script.
        for (const ScriptedRead& r : reads) {
            ++count;
            if (r.error != 0 && r.error != platform::kErrorNotifyEnumDir) break;
        }
        ScopedScriptedFolderWatch scripted(std::move(reads));
        // Declared before the watch, so it is destroyed after it and the callback's target
        // outlives the watch.
        WatchReports reports;
        std::uint32_t error = 0;
        std::unique_ptr<platform::FolderWatch> watch = platform::StartFolderWatch(root_, reports.Callback(), error);
        EXPECT_EQ(error, 0u);
        const std::vector<FolderWatchReport> got = reports.WaitFor(count);
        watch->Close();
        // Applying starts once all reports are in and the watch is closed. The disk already holds
        // the final tree by then, so even the first report is reconciled against the end state,
        // not the state between two reads.
        for (const FolderWatchReport& r : got)
            if (r.kind == FolderWatchReport::Kind::Changed) Apply(r.folders);
        return got;
    }

    // last_ keeps the outcome of the latest call only; after a Follow with several Changed reports
    // it is that of the last one.
    FolderReconcileResult Apply(const std::vector<std::u16string>& folders) {
        FolderReconcileResult result = ReconcileFolders(root_, rootNumber_, folders, files_, dirs_);
        last_ = result;
        // A result that asks for a rebuild leaves both lists as they were.
        if (!result.needsRebuild) ApplyFolderChanges(result.changes, files_, dirs_);
        return result;
    }

    // The index holds what a fresh walk of the tree holds, with the same numbers.
    void ExpectLikeAFreshWalk() {
        Tfileinfos1 files, dirs;
        ASSERT_TRUE(FolderWalkTree(root_, files, dirs));
        std::uint64_t rootNumber = 0;
        ASSERT_TRUE(IndexRootNumber(root_, files, dirs, rootNumber));
        // Paths are built up from the root's number, so a difference here would also explain
        // broken paths in the comparison below.
        EXPECT_EQ(rootNumber, rootNumber_);
        const std::vector<IndexedEntry> fresh = EntriesOf(files, dirs, rootNumber);
        const std::vector<IndexedEntry> followed = EntriesOf(files_, dirs_, rootNumber_);
        EXPECT_EQ(followed, fresh) << "followed:\n" << Describe(followed) << "fresh walk:\n" << Describe(fresh);
    }

    // Takes a path relative to the root, without a trailing backslash even for a folder. 0 means
    // not found, so a test that compares two results should first check that one of them is not 0.
    std::uint64_t NumberOf(const std::u16string& path) const {
        for (const IndexedEntry& e : EntriesOf(files_, dirs_, rootNumber_))
            if (e.path == path) return e.number;
        return 0;
    }

    Tfileinfos1 files_, dirs_;
    std::uint64_t rootNumber_ = 0;
    FolderReconcileResult last_;

  private:
    // Has to stay above root_: members are initialised in declaration order, and the constructor
    // reads root_ from this folder.
    TempFolder folder_;
    std::u16string root_;
};

std::u16string U16(const std::string& s) {
    return fs::path(s).u16string();
}

FolderNotification Note(std::uint32_t action, const std::string& name) {
    return {action, U16(name)};
}

// Folders are made before the files in them. longfoldername is too long for an 8.3 name and so can
// have a short alias; "empty" is a target for moves and new folders.
void MakeStartingTree(FollowedTree& t) {
    t.Folder("docs\\reports\\2026");
    t.File("docs\\readme.txt");
    t.File("docs\\reports\\q1.txt");
    t.File("docs\\reports\\2026\\jan.csv");
    t.Folder("longfoldername\\inner");
    t.File("longfoldername\\inner\\deep.txt");
    t.File("top.txt");
    t.Folder("empty");
}

struct FollowCase {
    const char* what;
    // Nothing ties this to the reads: a case may report less than was changed, and the reconcile
    // has to find the rest from the disk.
    std::function<void(FollowedTree&)> change; // made on disk before the reads are delivered
    std::vector<ScriptedRead> reads;           // what the system's call reports of it
};

class FollowChanges : public testing::TestWithParam<FollowCase> {};

TEST_P(FollowChanges, TheFollowedIndexHoldsWhatAFreshWalkHolds) {
    FollowedTree t;
    MakeStartingTree(t);
    // The walk comes before the change, so the index is out of date by exactly that change when
    // the reads arrive.
    t.Walk();
    GetParam().change(t);
    for (const FolderWatchReport& r : t.Follow(GetParam().reads)) {
        EXPECT_EQ(r.kind, FolderWatchReport::Kind::Changed);
        EXPECT_FALSE(t.last_.needsRebuild) << Utf8(t.last_.where) << " " << t.last_.error;
    }
    t.ExpectLikeAFreshWalk();
}

std::vector<FollowCase> Cases() {
    std::vector<FollowCase> cases = {
        {"a file and a folder with contents created",
         [](FollowedTree& t) {
             // Only new.txt and docs\fresh are reported. The sub folder and inside.txt have no
             // notification, so they have to be found by looking into the new folder.
             t.File("docs\\reports\\new.txt");
             t.Folder("docs\\fresh\\sub");
             t.File("docs\\fresh\\sub\\inside.txt");
         },
         {{{Note(kFileActionAdded, "docs\\reports\\new.txt"), Note(kFileActionAdded, "docs\\fresh")}}}},
        {"a file deleted", [](FollowedTree& t) { t.Remove("docs\\reports\\q1.txt"); },
         {{{Note(kFileActionRemoved, "docs\\reports\\q1.txt")}}}},
        {"a folder removed with its contents, children reported first",
         [](FollowedTree& t) { t.Remove("docs\\reports"); },
         {{{Note(kFileActionRemoved, "docs\\reports\\2026\\jan.csv"), Note(kFileActionRemoved, "docs\\reports\\2026"),
            Note(kFileActionRemoved, "docs\\reports\\q1.txt")}},
          {{Note(kFileActionRemoved, "docs\\reports")}}}},
        {"a folder removed, only its own removal reported", [](FollowedTree& t) { t.Remove("docs") ; },
         {{{Note(kFileActionRemoved, "docs")}}}},
        {"a rename whose two halves arrive in separate reads",
         [](FollowedTree& t) { t.Rename("docs\\readme.txt", "docs\\README-now.txt"); },
         {{{Note(kFileActionRenamedOldName, "docs\\readme.txt")}},
          {{Note(kFileActionRenamedNewName, "docs\\README-now.txt")}}}},
        {"a folder renamed in place", [](FollowedTree& t) { t.Rename("docs\\reports", "docs\\archive"); },
         {{{Note(kFileActionRenamedOldName, "docs\\reports"), Note(kFileActionRenamedNewName, "docs\\archive")}}}},
        {"a name changed only in case", [](FollowedTree& t) { t.Rename("top.txt", "TOP.txt"); },
         {{{Note(kFileActionRenamedOldName, "top.txt"), Note(kFileActionRenamedNewName, "TOP.txt")}}}},
        {"a folder moved to another folder, as a removal and an addition",
         [](FollowedTree& t) { t.Rename("docs\\reports", "empty\\reports"); },
         {{{Note(kFileActionRemoved, "docs\\reports"), Note(kFileActionAdded, "empty\\reports")}}}},
        {"a file moved, only its arrival reported (its old folder is found by its id)",
         [](FollowedTree& t) { t.Rename("docs\\reports\\2026\\jan.csv", "jan.csv"); },
         {{{Note(kFileActionAdded, "jan.csv")}}}},
        {"8.3 names in the notifications",
         [](FollowedTree& t) {
             // The notifications call this folder LONGFO~1, so comparing their text with the long
             // name would not find it.
             t.File("longfoldername\\inner\\added.txt");
             t.Remove("longfoldername\\inner\\deep.txt");
         },
         {{{Note(kFileActionAdded, "LONGFO~1\\inner\\added.txt"), Note(kFileActionRemoved, "LONGFO~1\\inner\\deep.txt")}}}},
        {"a notification for a folder that is gone again", [](FollowedTree& t) { t.Remove("docs\\reports\\2026"); },
         {{{Note(kFileActionAdded, "docs\\reports\\2026\\feb.csv")}}, {{Note(kFileActionRemoved, "docs\\reports\\2026")}}}},
    };
    // Many changes at once, spread over several reads.
    FollowCase many{"many changes", nullptr, {}};
    // The case starts with an empty function, and calling that would throw, so it is set before
    // the case joins the list.
    many.change = [](FollowedTree& t) {
        for (int i = 0; i < 300; ++i) t.File("docs\\reports\\many-" + std::to_string(i) + ".txt");
        for (int i = 0; i < 40; ++i) {
            t.Folder("empty\\f" + std::to_string(i));
            // No read mentions these 40 files; they can only come in with their folders.
            t.File("empty\\f" + std::to_string(i) + "\\x.txt");
        }
        t.Remove("docs\\reports\\2026");
        t.Rename("top.txt", "docs\\top-moved.txt");
    };
    // Read 0 reports many-0 to many-99, read 1 many-100 to many-199 and read 2 many-200 to
    // many-299, so the same parent folder is named in three separate reports.
    for (int read = 0; read < 3; ++read) {
        ScriptedRead r;
        for (int i = read * 100; i < read * 100 + 100; ++i)
            r.notifications.push_back(Note(kFileActionAdded, "docs\\reports\\many-" + std::to_string(i) + ".txt"));
        many.reads.push_back(std::move(r));
    }
    ScriptedRead last;
    for (int i = 0; i < 40; ++i) last.notifications.push_back(Note(kFileActionAdded, "empty\\f" + std::to_string(i)));
    // The file's removal comes before that of its folder, so its parent is already missing from
    // the disk when the report is reconciled.
    last.notifications.push_back(Note(kFileActionRemoved, "docs\\reports\\2026\\jan.csv"));
    last.notifications.push_back(Note(kFileActionRemoved, "docs\\reports\\2026"));
    // The move is reported as a removal and an addition, with nothing in the notifications linking
    // the two.
    last.notifications.push_back(Note(kFileActionRemoved, "top.txt"));
    last.notifications.push_back(Note(kFileActionAdded, "docs\\top-moved.txt"));
    many.reads.push_back(std::move(last));
    cases.push_back(std::move(many));
    return cases;
}

// GoogleTest allows only letters, digits and underscores here, so "a file deleted" becomes
// a_file_deleted. Names must also be unique, so two cases may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, FollowChanges, testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name;
    // std::isalnum is undefined for negative values, which a plain char can hold; hence the cast.
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(FollowFolders, AFolderRenamedKeepsTheNumbersOfWhatItHolds) {
    FollowedTree t;
    MakeStartingTree(t);
    t.Walk();
    const std::uint64_t before = t.NumberOf(u"docs\\reports\\2026\\jan.csv");
    // Without this, a path missing both before and after the rename would pass as 0 equal to 0.
    ASSERT_NE(before, 0u);
    t.Rename("docs", "papers");
    t.Follow({{{Note(kFileActionRenamedOldName, "docs"), Note(kFileActionRenamedNewName, "papers")}}});
    EXPECT_EQ(t.NumberOf(u"papers\\reports\\2026\\jan.csv"), before);
    EXPECT_EQ(t.last_.foldersWalked, 0u); // moved, not walked again
    t.ExpectLikeAFreshWalk();
}

TEST(FollowFolders, AFolderMovedInFromOutsideTheTreeIsWalked) {
    FollowedTree t;
    MakeStartingTree(t);
    t.Walk();
    TempFolder outside;
    fs::create_directories(outside.host() / "brought" / "along");
    // The temporary stream closes at the end of this statement, before the rename; Windows can
    // refuse to move a folder that holds an open file.
    std::ofstream(outside.host() / "brought" / "along" / "item.txt") << "x";
    // A rename does not cross file systems, so both temporary folders have to be on the same one.
    fs::rename(outside.host() / "brought", t.Host("docs\\brought"));
    t.Follow({{{Note(kFileActionAdded, "docs\\brought")}}});
    // Two folders arrive, brought and along, but the count is 1: it goes by the folder a walk
    // starts from, not by those found beneath it.
    EXPECT_EQ(t.last_.foldersWalked, 1u);
    EXPECT_NE(t.NumberOf(u"docs\\brought\\along\\item.txt"), 0u);
    t.ExpectLikeAFreshWalk();
}

TEST(FollowFolders, OverflowsAndAFailureAreReportedAndTheWatchGoesOnAfterAnOverflow) {
    FollowedTree t;
    MakeStartingTree(t);
    t.Walk();
    t.File("top2.txt");
    // Five reads give four reports, because error 21 ends the watch before the last one.
    const std::vector<FolderWatchReport> reports =
        t.Follow({{{}, platform::kErrorNotifyEnumDir},  // the documented overflow
                  {{}, 0},                              // success with no bytes
                  {{Note(kFileActionAdded, "top2.txt")}, 0},
                  {{}, 21},                             // the drive went away
                  {{Note(kFileActionAdded, "never.txt")}, 0}});
    // An ASSERT, because the lines below index up to reports[3].
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].kind, FolderWatchReport::Kind::Overflow);
    EXPECT_EQ(reports[0].error, platform::kErrorNotifyEnumDir);
    EXPECT_EQ(reports[1].kind, FolderWatchReport::Kind::Overflow);
    // Error 0 tells a successful read without bytes from the overflow that the system reports as
    // an error.
    EXPECT_EQ(reports[1].error, 0u);
    EXPECT_EQ(reports[2].kind, FolderWatchReport::Kind::Changed);
    EXPECT_EQ(reports[3].kind, FolderWatchReport::Kind::Failed);
    EXPECT_EQ(reports[3].error, 21u);
    // Follow applies Changed reports only, so top2.txt reaches the index through the third read,
    // not through either overflow.
    t.ExpectLikeAFreshWalk();
}

TEST(FollowFolders, AFolderIdThatAnotherLiveFolderCarriesAsksForARebuild) {
    FollowedTree t;
    MakeStartingTree(t);
    t.Walk();
    const std::uint64_t taken = t.NumberOf(u"docs\\reports");
    t.Folder("clash");
    std::uint64_t clashId = 0;
    // Asks for the real id, before the hook below begins to change it.
    ASSERT_EQ(platform::MakeFolderLister()->FolderId(t.root() + u"clash\\", clashId), 0u);
    FolderListerHooks hooks;
    // Gives clash the number of docs\reports while that folder is still live; other ids pass
    // through unchanged.
    hooks.mapId = [&](std::uint64_t id) { return id == clashId ? taken : id; };
    ScopedFolderLister lister(hooks);
    const std::size_t entries = EntriesOf(t.files_, t.dirs_, t.rootNumber_).size();
    // Listing the root is what turns up clash, which the index has not seen yet.
    const FolderReconcileResult r = t.Apply({t.root()});
    EXPECT_TRUE(r.needsRebuild);
    EXPECT_TRUE(r.changes.empty());
    EXPECT_EQ(EntriesOf(t.files_, t.dirs_, t.rootNumber_).size(), entries);
}

TEST(FollowFolders, AFolderNumberTheIndexDoesNotKnowAsksForARebuild) {
    FollowedTree t;
    MakeStartingTree(t);
    t.Walk();
    const FolderReconcileResult r =
        ReconcileFolder(t.root(), t.rootNumber_, t.root() + u"docs\\", 0x1234567, t.files_, t.dirs_);
    EXPECT_TRUE(r.needsRebuild);
    // The same folder with its right number is the control: nothing changed on disk since the
    // walk, so neither a rebuild nor a change may result.
    const FolderReconcileResult known = ReconcileFolder(t.root(), t.rootNumber_, t.root() + u"docs\\",
                                                        t.NumberOf(u"docs"), t.files_, t.dirs_);
    EXPECT_FALSE(known.needsRebuild);
    EXPECT_TRUE(known.changes.empty());
}

TEST(FollowFolders, NumbersTheWalkAssignedStayUniqueAndItsSubWalkIsRenumbered) {
    // Ids of 0 (a file system that gives none): the walk assigns every number.
    FolderListerHooks hooks;
    hooks.mapId = [](std::uint64_t) { return std::uint64_t(0); };
    // Installed before the first walk, so that the index starts out with assigned numbers too.
    ScopedFolderLister lister(hooks);
    FollowedTree t;
    MakeStartingTree(t);
    t.Walk();
    t.Folder("later\\below");
    t.File("later\\below\\z.txt");
    t.Follow({{{Note(kFileActionAdded, "later")}}});
    ASSERT_FALSE(t.last_.needsRebuild);
    // Holds the numbers of files as well as folders, since they all have to differ from each
    // other.
    std::vector<std::uint64_t> folders;
    for (const IndexedEntry& e : EntriesOf(t.files_, t.dirs_, t.rootNumber_)) {
        EXPECT_TRUE(IsAssignedReference(e.number)) << Utf8(e.path);
        // A "?" would mean that an entry's parent number no longer leads to a live folder, as when
        // a folder is renumbered but its children are not.
        EXPECT_NE(e.path.substr(0, 1), u"?") << Utf8(e.path);
        folders.push_back(e.number);
    }
    std::sort(folders.begin(), folders.end());
    // After sorting, equal numbers stand next to each other, so one adjacent pair is enough to
    // show a duplicate.
    EXPECT_EQ(std::adjacent_find(folders.begin(), folders.end()), folders.end()) << "a number given twice";
    EXPECT_NE(t.NumberOf(u"later\\below\\z.txt"), 0u);
}

} // namespace
