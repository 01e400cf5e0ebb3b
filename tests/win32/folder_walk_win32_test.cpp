// The folder walk with the real calls, on a tree made under the test prefix's own drive T:
// (scripts/wineprefix.sh links it to a folder of the prefix).
#include "scan/assigned_reference.h"
#include "scan/folder_walk.h"
#include "support/walk_paths.h"
#include "win32/test_drive.h"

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

} // namespace
