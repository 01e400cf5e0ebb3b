// The real window on a drive whose change journal Wine cannot read: T:, the test prefix's drive of
// its own, with a small tree made there. The drive's folders are walked, the rows and the counts
// shown, a clicked row's full path read in the status bar; after a restart the saved index gives
// the same.
#include "window_fixture.h"

#include "mainwindow/search_command.h"
#include "platform/text.h"
#include "tests/win32/test_drive.h"

#include <algorithm>
#include <map>

namespace windowtest {
namespace {

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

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
