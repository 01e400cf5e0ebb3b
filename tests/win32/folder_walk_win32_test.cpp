// The folder walk with the real calls, on a tree made under the test prefix's own drive T:
// (scripts/wineprefix.sh links it to a folder of the prefix).
#include "platform/folder_listing.h"
#include "scan/assigned_reference.h"
#include "scan/folder_walk.h"
#include "support/folder_lister_stub.h"
#include "support/walk_paths.h"
#include "win32/test_drive.h"
#include "win32/wine_detect.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using walkpaths::PathEntry;

namespace {

using testdrive::EmptyFolder;
using testdrive::kRoot;
using testdrive::Long;
constexpr char16_t kDrive = testdrive::kLetter;

std::uint64_t FileIndex(const std::u16string& path) {
    HANDLE h = CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Makes a tree under T:\ and keeps the list of what it made.
class Tree {
  public:
    void Folder(const std::u16string& rel) {
        ASSERT_TRUE(testdrive::MakeFolder(rel)) << GetLastError();
        made_.push_back({rel, true});
    }
    void File(const std::u16string& rel) {
        ASSERT_TRUE(testdrive::MakeFile(rel)) << GetLastError();
        made_.push_back({rel, false});
    }
    void HardLink(const std::u16string& rel, const std::u16string& existing) {
        ASSERT_TRUE(
            CreateHardLinkW(Long(kRoot + rel).c_str(), Long(kRoot + existing).c_str(), nullptr))
            << GetLastError();
        made_.push_back({rel, false});
    }
    std::vector<PathEntry> Made() const {
        std::vector<PathEntry> sorted = made_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

  private:
    std::vector<PathEntry> made_;
};

struct FolderWalkWin32 : testing::Test {
    void SetUp() override {
        if (!testdrive::Present())
            GTEST_SKIP() << "no test drive T: (scripts/wineprefix.sh makes it)";
        EmptyFolder(kRoot);
        tree.Folder(u"中文文件夹");
        tree.File(u"中文文件夹\\报告.txt");
        tree.Folder(u"中文文件夹\\子目录");
        tree.File(u"中文文件夹\\子目录\\数据.csv");
        tree.Folder(u"café");
        tree.File(u"café\\résumé.doc");
        tree.Folder(u"wide");
        for (int i = 0; i < 300; ++i) {
            wchar_t name[32];
            std::swprintf(name, 32, L"wide\\f%04d.txt", i);
            tree.File(std::u16string(name, name + std::wcslen(name)));
        }
        // Deep enough that its paths need the long-path form.
        std::u16string deep = u"deep";
        tree.Folder(deep);
        for (int level = 1; level <= 40; ++level) {
            deep += u"\\level-" + std::u16string(1, char16_t(u'A' + level % 26)) + u"-ninefold";
            tree.Folder(deep);
        }
        tree.File(deep + u"\\bottom.txt");
        tree.Folder(u"links");
        tree.File(u"links\\original.txt");
        tree.HardLink(u"links\\second.txt", u"links\\original.txt");
        tree.Folder(u"empty");
    }
    void TearDown() override {
        if (testdrive::Present()) EmptyFolder(kRoot);
    }
    Tree tree;
};

TEST_F(FolderWalkWin32, BothFormsRebuildTheTreeUnderItsDriveLetter) {
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkFiles(kDrive, files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), tree.Made());
    EXPECT_EQ(report.foldersSkipped, 0u);
    EXPECT_EQ(report.entries, tree.Made().size());

    bool ok = false;
    const std::vector<walkpaths::Delivered> streamed = walkpaths::WalkStreaming(kRoot, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(walkpaths::FoldersThenFiles(streamed), walkpaths::Entries(files, dirs));
}

TEST_F(FolderWalkWin32, ReferenceNumbersAreTheFileIndexes) {
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(FolderWalkFiles(kDrive, files, dirs));
    auto numberOf = [&](const Tfileinfos1& list, std::u16string_view name) -> std::uint64_t {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list.name(i) == name) return list.fileReferenceNumber(i);
        return 0;
    };
    const std::uint64_t linked = FileIndex(kRoot + u"links\\original.txt");
    ASSERT_NE(linked, 0u);
    EXPECT_FALSE(IsAssignedReference(linked));
    EXPECT_EQ(numberOf(files, u"original.txt"), linked);
    EXPECT_EQ(numberOf(files, u"second.txt"), linked);
    EXPECT_EQ(numberOf(dirs, u"中文文件夹"), FileIndex(kRoot + u"中文文件夹"));
    EXPECT_EQ(numberOf(files, u"résumé.doc"), FileIndex(kRoot + u"café\\résumé.doc"));
}

TEST(FolderWalkWin32Drives, ALetterWithNoDriveCannotBeWalked) {
    const DWORD mask = GetLogicalDrives();
    char16_t letter = 0;
    for (int i = 25; i >= 3 && !letter; --i)
        if (!(mask & (1u << i))) letter = char16_t(u'A' + i);
    ASSERT_NE(letter, 0);
    Tfileinfos1 files, dirs;
    files.append(u"stale.txt", 7, 5);
    FolderWalkReport report;
    EXPECT_FALSE(FolderWalkFiles(letter, files, dirs, &report));
    EXPECT_EQ(files.size(), 0u);
    // Windows says the path is not there (3); Wine that the drive is not (15).
    EXPECT_TRUE(report.rootError == 3 || report.rootError == 15) << report.rootError;
}

// --- failures, reparse points and exact names, with the real calls on T: ------------------------

bool Contains(const std::vector<PathEntry>& paths, const std::u16string& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const PathEntry& p) { return p.path == path; });
}

bool Move(const std::u16string& from, const std::u16string& to) {
    return MoveFileW(Long(kRoot + from).c_str(), Long(kRoot + to).c_str()) != FALSE;
}

struct WalkFaultsWin32 : testing::Test {
    void SetUp() override {
        if (!testdrive::Present())
            GTEST_SKIP() << "no test drive T: (scripts/wineprefix.sh makes it)";
        EmptyFolder(kRoot);
    }
    void TearDown() override {
        if (testdrive::Present()) EmptyFolder(kRoot);
    }
    Tree tree;
};

// One folder failing with a code: a folder's own trouble skips it and the walk succeeds; a code
// that says the drive is gone ends the walk as failed, with nothing kept.
TEST_F(WalkFaultsWin32, OneFolderFailingIsSkippedUnlessTheDriveIsGone) {
    tree.Folder(u"sub");
    tree.File(u"sub\\inside.txt");
    tree.Folder(u"other");
    tree.File(u"other\\kept.txt");
    const std::vector<PathEntry> rest = {
        {u"other", true}, {u"other\\kept.txt", false}, {u"sub", true}};
    struct Case {
        std::uint32_t error;
        bool cuts;
    };
    for (const Case c : {Case{5, false}, Case{3, false}, Case{1920, false}, Case{21, true},
                         Case{15, true}, Case{64, true}, Case{1167, true}}) {
        FolderListerHooks hooks;
        hooks.failWith = [&](const std::u16string& path) -> std::uint32_t {
            return path == u"T:\\sub\\" ? c.error : 0;
        };
        ScopedFolderLister lister(hooks);
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        const bool ok = FolderWalkFiles(kDrive, files, dirs, &report);
        EXPECT_EQ(ok, !c.cuts) << c.error;
        if (c.cuts) {
            EXPECT_EQ(report.cutOffError, c.error);
            EXPECT_TRUE(files.size() + dirs.size() == 0) << c.error;
        } else {
            EXPECT_EQ(report.foldersSkipped, 1u) << c.error;
            EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), rest) << c.error;
        }
    }
}

TEST_F(WalkFaultsWin32, AFolderRemovedMeanwhileIsSkipped) {
    tree.Folder(u"gone");
    tree.Folder(u"gone\\a");
    tree.File(u"gone\\a\\b.txt");
    tree.Folder(u"stays");
    FolderListerHooks hooks;
    hooks.afterList = [](const std::u16string& path) {
        if (path != kRoot) return;
        EmptyFolder(kRoot + u"gone\\");
        RemoveDirectoryW(Long(kRoot + u"gone").c_str());
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkFiles(kDrive, files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs),
              (std::vector<PathEntry>{{u"gone", true}, {u"stays", true}}));
    EXPECT_EQ(report.foldersSkipped, 1u);
}

// The drive's whole tree moved away after the second listing: the next folder is not found, the
// root is not either, and the walk is cut off. Q: is read from T:\drive\.
TEST_F(WalkFaultsWin32, TheDrivesRootGoneMidwayCutsTheWalk) {
    for (const char16_t* f : {u"drive", u"drive\\a", u"drive\\b", u"drive\\c"}) tree.Folder(f);
    tree.File(u"drive\\b\\two.txt");
    FolderListerHooks hooks;
    hooks.drive = u"Q:\\";
    hooks.driveFolder = kRoot + u"drive\\";
    int listed = 0;
    hooks.afterList = [&](const std::u16string&) {
        if (++listed == 2) {
            EXPECT_TRUE(Move(u"drive", u"aside")) << GetLastError();
        }
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    EXPECT_FALSE(FolderWalkFiles(u'Q', files, dirs, &report));
    // Not found: the folder (3), then the root (2 or 3).
    EXPECT_TRUE(report.cutOffError == 2 || report.cutOffError == 3) << report.cutOffError;
    EXPECT_EQ(report.rootError, 0u);
    EXPECT_EQ(report.foldersRead, 2u);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(dirs.empty());
}

// The real listing's tags read as the walk reads them: "r" listed as a reparse point with each
// tag; only a known tag that is not a name surrogate lets the walk in.
TEST_F(WalkFaultsWin32, AReparseFolderIsEnteredByItsTag) {
    tree.Folder(u"r");
    tree.File(u"r\\inside.txt");
    struct Case {
        std::uint32_t tag;
        bool entered;
    };
    for (const Case c : {Case{0, false}, Case{0xA0000003, false}, Case{0xA000000C, false},
                         Case{0x9000001A, true}, Case{0x9000701A, true}}) {
        FolderListerHooks hooks;
        hooks.editListing = [&](const std::u16string& path, platform::FolderContents& contents) {
            if (path != kRoot) return;
            for (platform::ListedEntry& e : contents.entries) {
                e.attributes |= platform::kFileAttributeReparsePoint;
                e.reparseTag = c.tag;
            }
        };
        ScopedFolderLister lister(hooks);
        Tfileinfos1 files, dirs;
        FolderWalkReport report;
        ASSERT_TRUE(FolderWalkFiles(kDrive, files, dirs, &report));
        EXPECT_EQ(Contains(walkpaths::RebuiltPaths(files, dirs), u"r\\inside.txt"), c.entered)
            << std::hex << c.tag;
        EXPECT_EQ(report.linksNotEntered, c.entered ? 0u : 1u) << std::hex << c.tag;
    }
}

// A folder replaced by another between its parent's listing and its own is not followed. (A
// junction cannot be made under Wine; a Unix symbolic link put in its place is opened through,
// and so is caught by the same check of the id.)
TEST_F(WalkFaultsWin32, AFolderSwappedBetweenTheListingsIsNotFollowed) {
    tree.Folder(u"sw");
    tree.File(u"sw\\own.txt");
    tree.Folder(u"hold");
    tree.Folder(u"hold\\elsewhere");
    tree.File(u"hold\\elsewhere\\foreign.txt");
    FolderListerHooks hooks;
    hooks.afterList = [](const std::u16string& path) {
        if (path != kRoot) return;
        EXPECT_TRUE(Move(u"sw", u"hold\\sw-before"));
        EXPECT_TRUE(Move(u"hold\\elsewhere", u"sw"));
    };
    ScopedFolderLister lister(hooks);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkFiles(kDrive, files, dirs, &report));
    const std::vector<PathEntry> paths = walkpaths::RebuiltPaths(files, dirs);
    EXPECT_FALSE(Contains(paths, u"sw\\foreign.txt"));
    EXPECT_TRUE(Contains(paths, u"sw"));
    EXPECT_EQ(report.foldersSkipped, 1u);
}

// "x." and "x " beside "x", real folders: each listed with its own entries. Without the exact
// form, "T:\x.\" opens "x" (Wine rewrites the path as Windows does); "T:\x \" opens "x ".
TEST_F(WalkFaultsWin32, FoldersNamedWithAFinalDotOrSpaceAreReadAsThemselves) {
    tree.Folder(u"x");
    tree.File(u"x\\in-x.txt");
    tree.Folder(u"x.");
    tree.File(u"x.\\in-x-dot.txt");
    tree.Folder(u"x ");
    tree.File(u"x \\in-x-space.txt");
    tree.Folder(u"x.\\y.");
    tree.File(u"x.\\y.\\deeper.txt");
    tree.Folder(u"x..");
    tree.File(u"x..\\in-x-dots.txt");
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkFiles(kDrive, files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs), tree.Made());
    EXPECT_EQ(report.foldersSkipped, 0u);

    // What the ordinary form would have read.
    const std::unique_ptr<platform::FolderLister> lister = platform::SystemFolderLister();
    platform::FolderContents contents;
    ASSERT_EQ(lister->List(u"T:\\x.\\", 0, contents), 0u);
    ASSERT_EQ(contents.entries.size(), 1u);
    EXPECT_EQ(contents.name(contents.entries[0]), std::u16string_view(u"in-x.txt"));
    ASSERT_EQ(lister->List(u"T:\\x \\", 0, contents), 0u);
    ASSERT_EQ(contents.entries.size(), 1u);
    EXPECT_EQ(contents.name(contents.entries[0]), std::u16string_view(u"in-x-space.txt"));
}

// A Unix symbolic link to a folder (tests/fixtures/walk-links/link, leading to its sibling
// "target"): Wine lists it as a reparse point whose tag reads 0, and the walk does not enter it.
TEST(FolderWalkWine, AUnixSymbolicLinkIsNotEntered) {
    if (!RunningUnderWine()) GTEST_SKIP() << "the fixture's link is a Unix symbolic link";
    std::u16string root = u"Z:" + walkpaths::Utf16(QLXQ_SOURCE_DIR "/tests/fixtures/walk-links/");
    std::replace(root.begin(), root.end(), u'/', u'\\');
    platform::FolderContents contents;
    ASSERT_EQ(platform::SystemFolderLister()->List(u"\\\\?\\" + root, 0, contents), 0u);
    bool sawLink = false;
    for (const platform::ListedEntry& e : contents.entries) {
        if (contents.name(e) != std::u16string_view(u"link")) continue;
        sawLink = true;
        EXPECT_TRUE(e.attributes & platform::kFileAttributeReparsePoint);
        EXPECT_EQ(e.reparseTag, 0u);
    }
    EXPECT_TRUE(sawLink);
    Tfileinfos1 files, dirs;
    FolderWalkReport report;
    ASSERT_TRUE(FolderWalkTree(root, files, dirs, &report));
    EXPECT_EQ(walkpaths::RebuiltPaths(files, dirs),
              (std::vector<PathEntry>{{u"link", true}, {u"target", true},
                                      {u"target\\inside.txt", false}}));
    EXPECT_EQ(report.linksNotEntered, 1u);
}

} // namespace
