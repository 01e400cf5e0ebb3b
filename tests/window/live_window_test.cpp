// The real window on the walked test drive T: after a restart with "用历史的文件索引": the first
// search answers at once from the saved index, and the background rebuild then brings the rows up
// to date with a file created deep in the tree and another deleted while the program was closed.
#include "window_fixture.h"

#include "platform/text.h"
#include "tests/win32/test_drive.h"
#include "window_picture.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>

namespace windowtest {
namespace {

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class LiveIndex : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!testdrive::Present()) GTEST_SKIP() << "no test drive T: (scripts/wineprefix.sh)";
        testdrive::EmptyFolder();
        for (const char16_t* folder : {u"projets", u"projets\\2026", u"projets\\2026\\q4", u"archive"})
            ASSERT_TRUE(testdrive::MakeFolder(folder));
        for (const char16_t* file : {u"projets\\2026\\annual report.docx", u"archive\\old report.log",
                                     u"readme.txt"})
            ASSERT_TRUE(testdrive::MakeFile(file));
    }
    void TearDown() override {
        WindowTest::TearDown();
        if (testdrive::Present()) testdrive::EmptyFolder();
    }
};

TEST_F(LiveIndex, ARestartAnswersFromTheSavedIndexThenFromTheBackgroundRebuild) {
    Open(u"CTZ", true);
    SetText(form().ComboBox1, u"T:\\");
    SetText(form().Edit1, u"report");
    ClickSearch();
    ASSERT_EQ(Sorted(Rows()), Sorted({u"annual report.docx", u"old report.log"}));
    SetCheck(form().RadioButton1, false);
    SetCheck(form().RadioButton2, true); // "用历史的文件索引"
    ASSERT_TRUE(Close());

    ASSERT_TRUE(testdrive::MakeFile(u"projets\\2026\\q4\\notes report 2027.txt"));
    ASSERT_TRUE(DeleteFileW(testdrive::Long(testdrive::kRoot + u"archive\\old report.log").c_str()));

    Open(u"CTZ", true);
    SetText(form().Edit1, u"report");
    ClickSearch();
    // At once, from the saved index: the deleted file is still listed, the new one not yet.
    EXPECT_EQ(Sorted(Rows()), Sorted({u"annual report.docx", u"old report.log"}));
    EXPECT_TRUE(StartsWith(Panel(1), u"搜索完成,耗时")) << platform::ToUtf8(Panel(1));
    EXPECT_NE(Panel(1).find(u"正在后台更新索引"), std::u16string::npos) << platform::ToUtf8(Panel(1));

    // The rebuild's message arrives while the window runs its loop.
    for (int i = 0; i < 600 && !StartsWith(Panel(1), u"索引已在后台更新"); ++i) {
        Pump();
        Sleep(50);
    }
    EXPECT_TRUE(StartsWith(Panel(1), u"索引已在后台更新,耗时")) << platform::ToUtf8(Panel(1));
    EXPECT_EQ(Sorted(Rows()), Sorted({u"annual report.docx", u"notes report 2027.txt"}));
    EXPECT_EQ(Panel(0), u"找到2个文件");

    if (!g_screenshotFolder.empty()) {
        RedrawWindow(form().Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        for (int i = 0; i < 10; ++i) {
            Pump();
            Sleep(30);
        }
        CreateDirectoryW(g_screenshotFolder.c_str(), nullptr);
        int colours = 0;
        EXPECT_TRUE(SaveWindowPng(form().Handle(), g_screenshotFolder + L"\\window-live-rebuilt.png", colours));
        EXPECT_GT(colours, 50);
    }

    // The fresh index was saved: a third start finds the new file at once.
    ASSERT_TRUE(Close());
    Open(u"CTZ", true);
    SetText(form().Edit1, u"report");
    ClickSearch();
    EXPECT_EQ(Sorted(Rows()), Sorted({u"annual report.docx", u"notes report 2027.txt"}));
}

// While the window stays open, the walked drive's watch reports changes in its root (Wine 8 reports
// only the watched folder's own entries, so the changes are made there; deeper ones are covered by
// the stand-ins of the unit tests), and the rows follow without "新建文件索引".
TEST_F(LiveIndex, FilesCreatedAndDeletedWhileTheWindowIsOpenAppearAndGo) {
    ASSERT_TRUE(testdrive::MakeFile(u"gone report.txt"));
    Open(u"CTZ", true);
    SetText(form().ComboBox1, u"T:\\");
    SetText(form().Edit1, u"report");
    ClickSearch();
    ASSERT_EQ(Sorted(Rows()), Sorted({u"annual report.docx", u"gone report.txt", u"old report.log"}));
    ASSERT_EQ(form().Live().WatchedDrive(), u'T');

    ASSERT_TRUE(testdrive::MakeFile(u"fresh report.txt"));
    ASSERT_TRUE(DeleteFileW(testdrive::Long(testdrive::kRoot + u"gone report.txt").c_str()));
    const std::vector<std::u16string> expected =
        Sorted({u"annual report.docx", u"fresh report.txt", u"old report.log"});
    for (int i = 0; i < 200 && Sorted(Rows()) != expected; ++i) {
        Pump();
        Sleep(50);
    }
    EXPECT_EQ(Sorted(Rows()), expected);
    EXPECT_EQ(Panel(0), u"找到3个文件");
    EXPECT_TRUE(form().State().dirty);

    // The next search finds the same, from the index in memory.
    SetText(form().Edit1, u"fresh");
    ClickSearch();
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"fresh report.txt"});
}

// The system asks before it removes the watched drive, through the handle the watch holds: the
// watch lets go at once (a handle left open would make the removal fail), and follows the drive
// again when the removal was refused after all.
TEST_F(LiveIndex, TheWatchLetsGoOfItsDriveWhenTheSystemAsksToRemoveIt) {
    Open(u"CTZ", true);
    SetText(form().ComboBox1, u"T:\\");
    SetText(form().Edit1, u"report");
    ClickSearch();
    ASSERT_EQ(form().Live().WatchedDrive(), u'T');
    ASSERT_NE(form().Live().WatchHandle(), 0u);
    HDEVNOTIFY notification = form().WatchNotification();
    ASSERT_NE(notification, nullptr) << "the watch's handle is registered for device notifications";

    auto send = [&](WPARAM event) {
        DEV_BROADCAST_HANDLE b{};
        b.dbch_size = sizeof(b);
        b.dbch_devicetype = DBT_DEVTYP_HANDLE;
        b.dbch_handle = reinterpret_cast<HANDLE>(form().Live().WatchHandle());
        b.dbch_hdevnotify = notification;
        return SendMessageW(form().Handle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&b));
    };
    EXPECT_EQ(send(DBT_DEVICEQUERYREMOVE), TRUE); // the removal is not refused
    EXPECT_EQ(form().Live().WatchedDrive(), 0);
    EXPECT_EQ(form().Live().WatchHandle(), 0u);

    send(DBT_DEVICEQUERYREMOVEFAILED);
    ASSERT_EQ(form().Live().WatchedDrive(), u'T');
    EXPECT_NE(form().WatchNotification(), nullptr);
    ASSERT_TRUE(testdrive::MakeFile(u"late report.txt"));
    const std::vector<std::u16string> expected =
        Sorted({u"annual report.docx", u"late report.txt", u"old report.log"});
    for (int i = 0; i < 200 && Sorted(Rows()) != expected; ++i) {
        Pump();
        Sleep(50);
    }
    EXPECT_EQ(Sorted(Rows()), expected);

    notification = form().WatchNotification();
    send(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(form().Live().WatchedDrive(), 0);
    EXPECT_EQ(form().WatchNotification(), nullptr);
}

} // namespace
} // namespace windowtest
