// The real window on a drive whose change journal Wine cannot read: T:, the test prefix's drive of
// its own, with a small tree made there. The drive's folders are walked, the rows and the counts
// shown, a clicked row's full path read in the status bar; after a restart the saved index gives
// the same.
#include "window_fixture.h"
#include "window_picture.h"

#include "mainwindow/search_command.h"
#include "platform/folder_listing.h"
#include "platform/folder_reads.h"
#include "platform/text.h"
#include "tests/win32/test_drive.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace windowtest {
namespace {

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The real lister, calling `after` once it has listed `count` folders.
class CountingLister final : public platform::FolderLister {
  public:
    CountingLister(int count, std::function<void()> after)
        : system_(platform::SystemFolderLister()), left_(count), after_(std::move(after)) {}
    std::uint32_t List(const std::u16string& path, std::uint64_t expectedId,
                       platform::FolderContents& out, platform::FolderVolume volume) override {
        const std::uint32_t error = system_->List(path, expectedId, out, volume);
        if (--left_ == 0) after_();
        return error;
    }
    std::uint32_t FolderId(const std::u16string& path, std::uint64_t& id) override {
        return system_->FolderId(path, id);
    }

  private:
    std::unique_ptr<platform::FolderLister> system_;
    int left_;
    std::function<void()> after_;
};

// The test drive's whole tree taken away midway, as a removed drive would be: the folder behind
// T: (the prefix's drive_t) is moved aside once the walk has listed `count` folders, and put back
// when this ends. The walk reads one folder at a time meanwhile, so that "midway" is the same
// place in every run.
class TreeTakenAway {
  public:
    explicit TreeTakenAway(int count) {
        wchar_t prefix[1024];
        const DWORD n = GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024);
        if (n == 0 || n >= 1024) return;
        std::wstring unixPath(prefix, n);
        std::replace(unixPath.begin(), unixPath.end(), L'/', L'\\');
        drive_ = L"\\\\?\\Z:" + unixPath + L"\\drive_t";
        aside_ = drive_ + L"-aside";
        previous_ = platform::SetFolderListerForTests([this, count] {
            return std::unique_ptr<platform::FolderLister>(new CountingLister(count, [this] {
                moved_ = MoveFileW(drive_.c_str(), aside_.c_str()) != FALSE;
            }));
        });
        previousAtOnce_ = platform::SetFoldersReadAtOnce(1);
    }
    ~TreeTakenAway() {
        if (drive_.empty()) return;
        platform::SetFolderListerForTests(std::move(previous_));
        platform::SetFoldersReadAtOnce(previousAtOnce_);
        if (moved_) MoveFileW(aside_.c_str(), drive_.c_str());
    }
    bool Ready() const { return !drive_.empty(); }
    bool Moved() const { return moved_; }

  private:
    std::wstring drive_, aside_;
    bool moved_ = false;
    platform::FolderListerFactory previous_;
    unsigned previousAtOnce_ = 0;
};

class WalkedDrive : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!testdrive::Present()) GTEST_SKIP() << "no test drive T: (scripts/wineprefix.sh)";
        testdrive::EmptyFolder();
        // Names the index files keep under any ANSI code page (they store names in it), so that the
        // index loaded after the restart reads exactly as the walked one.
        for (const char16_t* folder : {u"projets", u"projets\\2026", u"archivé"})
            ASSERT_TRUE(testdrive::MakeFolder(folder));
        for (const char16_t* file : {u"projets\\2026\\annual report.docx", u"projets\\notes.txt",
                                     u"archivé\\report draft.md", u"readme.txt"})
            ASSERT_TRUE(testdrive::MakeFile(file));
    }
    void TearDown() override {
        WindowTest::TearDown();
        if (testdrive::Present()) testdrive::EmptyFolder();
    }

    void ClickRow(int row) {
        RECT r{};
        r.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageW(form().ListView1, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageW(form().ListView1, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(form().ListView1, WM_LBUTTONUP, 0, at);
        Pump();
    }

    // The rows, the counts and each clicked row's path of a search for "report" (folders
    // included). The rows come in the order the drive listed its folders.
    void SearchAndCheck(const std::u16string& panel1Start) {
        SetText(form().Edit1, u"report");
        SetCheck(form().CheckBox3, true);
        ClickSearch();
        std::vector<std::u16string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::u16string>{u"annual report.docx", u"report draft.md"}));
        EXPECT_EQ(Panel(0), u"找到2个文件");
        EXPECT_TRUE(StartsWith(Panel(1), panel1Start)) << platform::ToUtf8(Panel(1));
        const std::map<std::u16string, std::u16string> paths = {
            {u"annual report.docx", u"T:\\projets\\2026\\annual report.docx"},
            {u"report draft.md", u"T:\\archivé\\report draft.md"}};
        for (int row = 0; row < int(Rows().size()); ++row) {
            ClickRow(row);
            EXPECT_EQ(Panel(1), paths.at(Rows()[row])) << row;
        }
    }
};

TEST_F(WalkedDrive, IsSearchedSavedAndLoadedAfterARestart) {
    Open(u"CTZ");
    SetText(form().ComboBox1, u"T:\\");
    ASSERT_TRUE(IsChecked(form().RadioButton1)); // "新建文件索引"
    SearchAndCheck(u"已逐个文件夹建立索引,耗时");
    EXPECT_TRUE(std::filesystem::exists(File("Tf.db")));
    EXPECT_TRUE(std::filesystem::exists(File("Tp.db")));

    // "用历史的文件索引", then a restart on a drive that no longer holds those files: what is
    // found now comes from the saved index alone.
    SetCheck(form().RadioButton1, false);
    SetCheck(form().RadioButton2, true);
    ASSERT_TRUE(Close());
    testdrive::EmptyFolder();

    Open(u"CTZ");
    ASSERT_EQ(Text(form().ComboBox1), u"T:\\");
    ASSERT_TRUE(IsChecked(form().RadioButton2));
    SearchAndCheck(u"搜索完成,耗时");
}

TEST_F(WalkedDrive, StreamingWalkShowsTheSameRows) {
    Open(u"CTZ");
    SetText(form().ComboBox1, u"T:\\");
    SetCheck(form().CheckBox2, true); // "显示搜索过程"
    SearchAndCheck(u"已逐个文件夹建立索引,耗时");
}

// A walk whose drive is taken away midway (after the root and one folder are listed): the index
// files saved by the walk before stay byte for byte, nothing is found, and panel 1 says the walk
// was cut off. <screenshots>/window-cut-walk-<dpi>dpi.png shows it.
TEST_F(WalkedDrive, ATreeTakenAwayMidwayKeepsTheSavedIndexAndSaysSo) {
    Open(u"CTZ");
    SetText(form().ComboBox1, u"T:\\");
    SearchAndCheck(u"已逐个文件夹建立索引,耗时");
    const std::string fBefore = ReadFile("Tf.db"), pBefore = ReadFile("Tp.db");
    ASSERT_FALSE(fBefore.empty());
    ASSERT_FALSE(pBefore.empty());
    ASSERT_TRUE(Close());

    Open(u"CTZ");
    ASSERT_EQ(Text(form().ComboBox1), u"T:\\");
    ASSERT_TRUE(IsChecked(form().RadioButton1)); // "新建文件索引": T: is walked again
    {
        TreeTakenAway cut(2);
        if (!cut.Ready()) GTEST_SKIP() << "WINEPREFIX is not set: the folder behind T: is unknown";
        SetText(form().Edit1, u"report");
        ClickSearch();
        EXPECT_TRUE(cut.Moved());
    }
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Panel(0), u"找到0个文件");
    EXPECT_EQ(Panel(1), u"读取磁盘 T: 时中断（没有这个驱动器），未保存索引")
        << platform::ToUtf8(Panel(1));
    EXPECT_EQ(ReadFile("Tf.db"), fBefore);
    EXPECT_EQ(ReadFile("Tp.db"), pBefore);

    if (!g_screenshotFolder.empty()) {
        CreateDirectoryW(g_screenshotFolder.c_str(), nullptr);
        for (int i = 0; i < 10; ++i) {
            Pump();
            Sleep(30);
        }
        int colours = 0;
        EXPECT_TRUE(SaveWindowPng(form().Handle(),
                                  g_screenshotFolder + L"\\window-cut-walk-" +
                                      std::to_wstring(form().Dpi()) + L"dpi.png",
                                  colours));
    }
}

TEST_F(WalkedDrive, ALetterWithNoDriveSaysSo) {
    Open(u"CTZ");
    SetText(form().ComboBox1, u"Q:\\");
    SetText(form().Edit1, u"a");
    ClickSearch();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Panel(0), u"找到0个文件");
    EXPECT_EQ(Panel(1), u"无法读取磁盘 Q:（没有这个驱动器）");
    EXPECT_FALSE(std::filesystem::exists(File("Qf.db")));
}

} // namespace
} // namespace windowtest
