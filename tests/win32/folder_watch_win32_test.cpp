// The folder watch with the real ReadDirectoryChangesW on the test prefix's drive T:, and the
// reconcile behind it with the real folder listing.
//
// Under Wine 8 a subtree watch reports only changes to the watched folder's own entries: files or
// folders made, removed or renamed inside a subfolder are not reported. So these tests change the
// root's own entries only (a new folder's contents are found by walking it, not by a report); the
// rest (changes deep in the tree, 8.3 names, overflows, split renames) is covered by the scripted
// stand-in and the native watch.
#include "platform/folder_watch.h"
#include "scan/folder_reconcile.h"
#include "scan/folder_walk.h"
#include "search/folder_changes_apply.h"
#include "support/scripted_folder_watch.h"
#include "support/walk_paths.h"
#include "win32/test_drive.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

using platform::FolderWatchReport;
using testdrive::kRoot;
using testdrive::Long;

namespace {

std::vector<walkpaths::PathEntry> Live(const Tfileinfos1& files, const Tfileinfos1& dirs) {
    Tfileinfos1 f = files, d = dirs;
    f.compact();
    d.compact();
    return walkpaths::RebuiltPaths(f, d);
}

struct FolderWatchWin32 : testing::Test {
    void SetUp() override {
        if (!testdrive::Present()) GTEST_SKIP() << "no test drive T: (scripts/wineprefix.sh makes it)";
        testdrive::EmptyFolder(kRoot);
        ASSERT_TRUE(testdrive::MakeFolder(u"sub"));
        ASSERT_TRUE(testdrive::MakeFile(u"sub\\inside.txt"));
        ASSERT_TRUE(testdrive::MakeFile(u"old name.txt"));
        ASSERT_TRUE(testdrive::MakeFile(u"doomed.txt"));
        ASSERT_TRUE(testdrive::MakeFolder(u"doomed folder"));
        ASSERT_TRUE(testdrive::MakeFile(u"doomed folder\\f.txt"));
        ASSERT_TRUE(FolderWalkFiles(testdrive::kLetter, files, dirs));
        ASSERT_TRUE(IndexRootNumber(kRoot, files, dirs, rootNumber));
    }
    void TearDown() override {
        if (watch) watch->Close();
        if (testdrive::Present()) testdrive::EmptyFolder(kRoot);
    }

    bool FollowUntilLikeAFreshWalk() {
        for (int tries = 0; tries < 100; ++tries) {
            for (const FolderWatchReport& r : reports.Taken()) {
                EXPECT_EQ(r.kind, FolderWatchReport::Kind::Changed) << r.error;
                const FolderReconcileResult result = ReconcileFolders(kRoot, rootNumber, r.folders, files, dirs);
                EXPECT_FALSE(result.needsRebuild) << walkpaths::Utf8(result.where) << " " << result.error;
                ApplyFolderChanges(result.changes, files, dirs);
            }
            Tfileinfos1 freshFiles, freshDirs;
            if (!FolderWalkFiles(testdrive::kLetter, freshFiles, freshDirs)) return false;
            if (Live(files, dirs) == walkpaths::RebuiltPaths(freshFiles, freshDirs)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    Tfileinfos1 files, dirs;
    std::uint64_t rootNumber = 0;
    WatchReports reports;
    std::unique_ptr<platform::FolderWatch> watch;
};

TEST_F(FolderWatchWin32, ChangesToTheRootsOwnEntriesAreReportedAndReconciled) {
    std::uint32_t error = 1;
    watch = platform::StartFolderWatch(kRoot, reports.Callback(), error);
    ASSERT_EQ(error, 0u);
    ASSERT_TRUE(watch);

    ASSERT_TRUE(testdrive::MakeFile(u"新建文件.txt"));
    ASSERT_TRUE(MoveFileW(Long(kRoot + u"old name.txt").c_str(), Long(kRoot + u"new name.txt").c_str()));
    ASSERT_TRUE(DeleteFileW(Long(kRoot + u"doomed.txt").c_str()));
    ASSERT_TRUE(testdrive::MakeFolder(u"made"));
    ASSERT_TRUE(testdrive::MakeFile(u"made\\walked.txt")); // not reported under Wine: found by the walk
    ASSERT_TRUE(DeleteFileW(Long(kRoot + u"doomed folder\\f.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryW(Long(kRoot + u"doomed folder").c_str()));
    ASSERT_TRUE(MoveFileW(Long(kRoot + u"sub\\inside.txt").c_str(), Long(kRoot + u"moved out.txt").c_str()));
    EXPECT_TRUE(FollowUntilLikeAFreshWalk());
}

TEST_F(FolderWatchWin32, CloseEndsTheWatchAndReleasesTheRoot) {
    std::uint32_t error = 1;
    watch = platform::StartFolderWatch(kRoot + u"sub\\", reports.Callback(), error);
    ASSERT_EQ(error, 0u);
    watch->Close();
    ASSERT_TRUE(testdrive::MakeFile(u"sub\\after.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(reports.Taken().empty());
    // Nothing holds the folder any more: it can be removed.
    ASSERT_TRUE(DeleteFileW(Long(kRoot + u"sub\\after.txt").c_str()));
    ASSERT_TRUE(DeleteFileW(Long(kRoot + u"sub\\inside.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(Long(kRoot + u"sub").c_str())) << GetLastError();
}

TEST(FolderWatchWin32Start, AMissingFolderCannotBeWatched) {
    WatchReports reports;
    std::uint32_t error = 0;
    EXPECT_FALSE(platform::StartFolderWatch(u"T:\\no such folder\\", reports.Callback(), error));
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
}

} // namespace
