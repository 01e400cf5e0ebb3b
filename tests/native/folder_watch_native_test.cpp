// The native watch (inotify over a real tree) with the reconcile behind it: changes anywhere in the
// tree, in new folders too, reach the index.
#include "platform/folder_watch.h"
#include "scan/folder_reconcile.h"
#include "scan/folder_walk.h"
#include "search/folder_changes_apply.h"
#include "support/scripted_folder_watch.h"
#include "support/temp_folder.h"
#include "support/walk_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using platform::FolderWatchReport;

namespace {

// Copies are compacted and rebuilt because the originals stay in use: the next ReconcileFolders
// call still works on files and dirs, so a mere comparison must not alter them.
std::vector<walkpaths::PathEntry> Live(const Tfileinfos1& files, const Tfileinfos1& dirs) {
    Tfileinfos1 f = files, d = dirs;
    f.compact();
    d.compact();
    return walkpaths::RebuiltPaths(f, d);
}

// The tree is filled and walked before the watch starts, so the index begins equal to the disk and
// whatever a test changes later can enter it only through reports.
struct NativeWatch : testing::Test {
    void SetUp() override {
        fs::create_directories(tree.host() / "a" / "b");
        std::ofstream(tree.host() / "a" / "b" / "old.txt") << "x";
        std::ofstream(tree.host() / "a" / "gone.txt") << "x";
        fs::create_directories(tree.host() / "doomed" / "inner");
        std::ofstream(tree.host() / "doomed" / "inner" / "f.txt") << "x";
        ASSERT_TRUE(FolderWalkTree(tree.windows(), files, dirs));
        ASSERT_TRUE(IndexRootNumber(tree.windows(), files, dirs, rootNumber));
        // Starts at 1 so that the check for 0 shows the call itself wrote the result.
        std::uint32_t error = 1;
        watch = platform::StartFolderWatch(tree.windows(), reports.Callback(), error);
        ASSERT_EQ(error, 0u);
        ASSERT_TRUE(watch);
    }

    // Applies what the watch reports until the index holds what a fresh walk holds, for up to 10 s.
    bool FollowUntilLikeAFreshWalk() {
        // Each round applies the reports taken so far and only then compares. One burst of changes
        // may arrive in several reports, so a mismatch means another round after 100 ms, not a
        // failure.
        for (int tries = 0; tries < 100; ++tries) {
            for (const FolderWatchReport& r : reports.Taken()) {
                EXPECT_EQ(r.kind, FolderWatchReport::Kind::Changed);
                const FolderReconcileResult result = ReconcileFolders(tree.windows(), rootNumber, r.folders, files, dirs);
                EXPECT_FALSE(result.needsRebuild);
                ApplyFolderChanges(result.changes, files, dirs);
            }
            // New lists in every round, since the comparison needs the tree as it stands now. A
            // walk that fails ends the wait at once with false.
            Tfileinfos1 freshFiles, freshDirs;
            if (!FolderWalkTree(tree.windows(), freshFiles, freshDirs)) return false;
            if (Live(files, dirs) == walkpaths::RebuiltPaths(freshFiles, freshDirs)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Members are destroyed from last to first: watch goes before reports, which supplied its
    // callback, and the folder tree goes last. Keep this order when adding fields.
    TempFolder tree;
    Tfileinfos1 files, dirs;
    std::uint64_t rootNumber = 0;
    WatchReports reports;
    std::unique_ptr<platform::FolderWatch> watch;
};

TEST_F(NativeWatch, ChangesDeepInTheTreeAndInNewFoldersReachTheIndex) {
    std::ofstream(tree.host() / "a" / "b" / "new.txt") << "x";
    // The file changes both name and folder, so a and a/b must both be brought up to date.
    fs::rename(tree.host() / "a" / "b" / "old.txt", tree.host() / "a" / "renamed.txt");
    fs::remove(tree.host() / "a" / "gone.txt");
    // Takes away nested entries the index already holds: doomed, inner and f.txt.
    fs::remove_all(tree.host() / "doomed");
    fs::create_directories(tree.host() / "fresh");
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the watch on the new folder
    std::ofstream(tree.host() / "fresh" / "later.txt") << "x";
    EXPECT_TRUE(FollowUntilLikeAFreshWalk()) << walkpaths::Utf8(tree.windows());
    // A change in a folder made after the watch began is reported too.
    std::ofstream(tree.host() / "fresh" / "even-later.txt") << "x";
    // The file exists before this call, so the fresh walk lists it and the two sides can agree
    // only once a report has brought it into the index.
    EXPECT_TRUE(FollowUntilLikeAFreshWalk());
    watch->Close();
    watch->Close(); // again: nothing
}

TEST_F(NativeWatch, NothingIsReportedAfterClose) {
    watch->Close();
    std::ofstream(tree.host() / "after.txt") << "x";
    // Gives a late report time to arrive; without the pause the list could be empty merely because
    // it was read too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(reports.Taken().empty());
}

TEST_F(NativeWatch, TheRootRemovedEndsTheWatchWithAFailure) {
    fs::remove_all(tree.host());
    const std::vector<FolderWatchReport> got = reports.WaitFor(1);
    bool failed = false;
    // Changed reports may come along with the failure, so one Failed anywhere among them is
    // enough.
    for (const FolderWatchReport& r : reports.WaitFor(got.size() + 1, 2))
        failed = failed || r.kind == FolderWatchReport::Kind::Failed;
    EXPECT_TRUE(failed);
    fs::create_directories(tree.host()); // for the temp folder's own removal
}

TEST(NativeWatchStart, AMissingRootCannotBeWatched) {
    WatchReports reports;
    // Starts at 0, the value the fixture gets from a successful start, so the 3 below must come
    // from the call.
    std::uint32_t error = 0;
    EXPECT_FALSE(platform::StartFolderWatch(u"\\no\\such\\folder\\", reports.Callback(), error));
    EXPECT_EQ(error, 3u);
}

} // namespace
