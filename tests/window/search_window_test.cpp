// Searches run in the real window: from the button and from Enter, over a saved index, over the
// real volume (which Wine cannot read), and over simulated volumes, bulk and streaming.
#include "window_fixture.h"

#include "mainwindow/index_files.h"
#include "mainwindow/search_command.h"
#include "mainwindow/search_state.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"

namespace windowtest {
namespace {

struct Entry {
    std::u16string name;
    bool folder;
};

// One enumeration buffer holding the entries, all in the root folder (5), numbered from 100.
std::shared_ptr<sim::SimVolumeState> Volume(const std::vector<Entry>& entries) {
    auto state = std::make_shared<sim::SimVolumeState>();
    sim::EnumBufferBuilder buffer(0x10000);
    std::uint64_t frn = 100;
    for (const Entry& e : entries) buffer.add(e.name, e.folder ? 0x10 : 0x20, frn++, 5);
    state->buffers.push_back(buffer.bytes());
    return state;
}

std::vector<Entry> ManyFiles(int files, int folders) {
    std::vector<Entry> entries;
    for (int i = 1; i <= files; ++i) entries.push_back({u"file" + platform::DecimalText(i) + u".txt", false});
    for (int i = 1; i <= folders; ++i) entries.push_back({u"folder" + platform::DecimalText(i), true});
    return entries;
}

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

using Search = WindowTest;

TEST_F(Search, SavedIndexIsLoadedAndSearched) {
    // The index of C, saved beside the executable by the program's own writer.
    SearchState saved;
    saved.FileList.append(u"report.txt", 100, 5);
    saved.FileList.append(u"photo.jpg", 101, 5);
    saved.FileList.append(u"annual report.docx", 102, 200);
    saved.DirList.append(u"reports", 200, 5);
    saved.IndexedDrive = u'C';
    savedt(saved);
    ASSERT_TRUE(std::filesystem::exists(File("Cf.db")));
    ASSERT_TRUE(std::filesystem::exists(File("Cp.db")));
    auto volume = Volume({{u"must not be scanned", false}});
    sim::SimVolumeInstall install(u'C', volume);

    WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
    Open(u"CDE");
    ASSERT_TRUE(IsChecked(form().RadioButton2));
    ASSERT_EQ(Text(form().ComboBox1), u"C:\\");
    SetText(form().Edit1, u"report");
    ClickSearch();

    EXPECT_EQ(volume->opened, 0);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"report.txt", u"annual report.docx"}));
    EXPECT_EQ(Panel(0), u"找到2个文件");
    EXPECT_TRUE(StartsWith(Panel(1), u"搜索完成,耗时")) << platform::ToUtf8(Panel(1));
    EXPECT_EQ(form().State().IndexedDrive, u'C');

    // With folders searched too, the folder follows the files; the index in memory is kept.
    SetCheck(form().CheckBox3, true);
    ClickSearch();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"report.txt", u"annual report.docx", u"reports"}));
    EXPECT_EQ(Panel(0), u"找到3个文件");
    EXPECT_EQ(volume->opened, 0);
}

TEST_F(Search, RealScanFailsUnderWineSoTheFoldersOfCAreWalked) {
    Open(u"CDE");
    SetText(form().ComboBox1, u"C:\\");
    SetText(form().Edit1, u".dll");
    ClickSearch();
    // A fresh prefix's C: holds hundreds of the system's .dll files.
    EXPECT_GT(Rows().size(), 100u);
    EXPECT_EQ(Rows().size(), form().State().ResultList.size());
    EXPECT_EQ(Panel(0), u"找到" + platform::DecimalText(std::int64_t(Rows().size())) + u"个文件");
    EXPECT_TRUE(StartsWith(Panel(1), u"已逐个文件夹建立索引,耗时")) << platform::ToUtf8(Panel(1));
    EXPECT_TRUE(std::filesystem::exists(File("Cf.db")));
    EXPECT_TRUE(std::filesystem::exists(File("Cp.db")));
}

TEST_F(Search, BulkScanFillsTheRowsAndSavesTheIndex) {
    auto volume = Volume({{u"报告.docx", false}, {u"notes.txt", false}, {u"年度报告", true},
                          {u"readme", false}});
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    ASSERT_TRUE(IsChecked(form().RadioButton1));
    SetText(form().Edit1, u"报告");
    SetCheck(form().CheckBox3, true);
    ClickSearch();
    EXPECT_EQ(volume->opened, 1);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"报告.docx", u"年度报告"}));
    EXPECT_EQ(Panel(0), u"找到2个文件");
    EXPECT_TRUE(StartsWith(Panel(1), u"搜索完成,耗时"));
    EXPECT_TRUE(std::filesystem::exists(File("Df.db")));
    EXPECT_TRUE(std::filesystem::exists(File("Dp.db")));

    // A new search replaces the rows.
    SetText(form().Edit1, u"notes");
    ClickSearch();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"notes.txt"}));
    EXPECT_EQ(volume->opened, 1);
}

TEST_F(Search, DoNotSaveLeavesNoIndexFiles) {
    auto volume = Volume({{u"a.txt", false}});
    sim::SimVolumeInstall install(u'D', volume);
    WriteFile("set.ini", "[set]\r\nn=1\r\n");
    Open(u"CDE");
    ASSERT_TRUE(IsChecked(form().CheckBox1));
    SetText(form().Edit1, u"a");
    ClickSearch();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"a.txt"}));
    EXPECT_FALSE(std::filesystem::exists(File("Df.db")));
}

TEST_F(Search, EnterInTheSearchBoxRunsTheSearch) {
    auto volume = Volume({{u"alpha.txt", false}, {u"beta.txt", false}});
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    SetText(form().Edit1, u"beta");
    PressEnterInEdit();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"beta.txt"}));
    EXPECT_EQ(Panel(0), u"找到1个文件");
    // Enter did not reach the edit box as a character.
    EXPECT_EQ(Text(form().Edit1), u"beta");
    // Shift+Enter runs it too; another key does not.
    SetText(form().Edit1, u"alpha");
    PostMessageW(form().Edit1, WM_KEYDOWN, VK_F2, 0x003C0001);
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"beta.txt"}));
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PressEnterInEdit();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"alpha.txt"}));
}

// Alt+Enter reaches the search box as a system key, WM_SYSKEYDOWN with Alt held, through the UI
// loop's dialog navigation; it runs the search like Enter, and Alt with another key does not.
TEST_F(Search, AltEnterInTheSearchBoxRunsTheSearch) {
    auto volume = Volume({{u"alpha.txt", false}, {u"beta.txt", false}});
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    SetFocus(form().Edit1);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    auto altKey = [&](WPARAM key, LPARAM scan) {
        PostMessageW(form().Edit1, WM_SYSKEYDOWN, key, 0x20000001 | scan);
        PostMessageW(form().Edit1, WM_SYSKEYUP, key, 0xE0000001 | scan);
        Pump();
    };
    SetText(form().Edit1, u"beta");
    altKey(VK_F2, 0x003C0000);
    const std::vector<std::u16string> before = Rows();
    altKey(VK_RETURN, 0x001C0000);
    const std::vector<std::u16string> after = Rows();
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(after, (std::vector<std::u16string>{u"beta.txt"}));
    EXPECT_EQ(Panel(0), u"找到1个文件");
    EXPECT_EQ(Text(form().Edit1), u"beta");
}

TEST_F(Search, EmptyDriveBoxKeepsThePreviousRowsOnScreen) {
    auto volume = Volume({{u"one.txt", false}, {u"two.txt", false}});
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    SetText(form().Edit1, u".txt");
    ClickSearch();
    ASSERT_EQ(Rows().size(), 2u);
    SetText(form().ComboBox1, u"");
    ClickSearch();
    EXPECT_TRUE(form().State().ResultList.empty());
    // The rows still read as before; nothing stands behind them any more.
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"one.txt", u"two.txt"}));
    EXPECT_EQ(Panel(0), u"找到2个文件");
}

TEST_F(Search, StreamingScanPumpsTheWindowAndRefusesASecondStart) {
    auto volume = Volume(ManyFiles(25, 7));
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    SetText(form().Edit1, u"old");
    SetCheck(form().CheckBox2, true);

    // The rows of an earlier search on another drive stay readable while the scan runs.
    auto earlier = Volume({{u"old.txt", false}});
    {
        sim::SimVolumeInstall other(u'E', earlier);
        SetText(form().ComboBox1, u"E:\\");
        SetCheck(form().CheckBox2, false);
        ClickSearch();
    }
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"old.txt"}));
    SetText(form().ComboBox1, u"D:\\");
    SetCheck(form().CheckBox2, true);
    SetText(form().Edit1, u"file1");

    // Every text the status bar's panel 0 is given.
    std::vector<std::u16string> progress;
    auto record = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) -> LRESULT {
        if (msg == SB_SETTEXTW && LOBYTE(wp) == 0)
            reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(
                platform::U(reinterpret_cast<const wchar_t*>(lp)));
        return DefSubclassProc(hwnd, msg, wp, lp);
    };
    SetWindowSubclass(form().StatusBar1, record, 77, reinterpret_cast<DWORD_PTR>(&progress));

    Driver driver;
    std::vector<std::u16string> rowsDuringScan;
    bool runningDuringScan = false;
    std::int32_t scannedAtFirstPump = -1;
    driver.Post([&] {
        runningDuringScan = SearchRunning();
        scannedAtFirstPump = form().State().ScanCount;
        rowsDuringScan = Rows();
        // A second start, by the button and by Enter, on another drive and text.
        SetText(form().ComboBox1, u"E:\\");
        SendMessageW(form().Button4, BM_CLICK, 0, 0);
        PostMessageW(form().Edit1, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        // What the run reads after the scan is what the controls hold then.
        SetText(form().Edit1, u"file2");
    });
    SendMessageW(form().Button4, BM_CLICK, 0, 0);
    Pump();
    RemoveWindowSubclass(form().StatusBar1, record, 77);

    EXPECT_TRUE(runningDuringScan);
    // The first file's pump already ran the queued step.
    EXPECT_EQ(scannedAtFirstPump, 1);
    EXPECT_EQ(rowsDuringScan, (std::vector<std::u16string>{u"old.txt"}));
    EXPECT_EQ(volume->opened, 1);
    EXPECT_EQ(earlier->opened, 1);
    EXPECT_EQ(driver.ran(), 1);
    // The progress texts at the 10th and the 20th file, then the count (the refused starts set
    // nothing).
    EXPECT_EQ(progress, (std::vector<std::u16string>{u"搜索10个文件", u"搜索20个文件", u"找到7个文件"}));
    EXPECT_EQ(form().State().FileList.size(), 25u);
    EXPECT_EQ(form().State().DirList.size(), 7u);
    EXPECT_EQ(form().State().IndexedDrive, u'D');
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"file2.txt", u"file20.txt", u"file21.txt",
                                                   u"file22.txt", u"file23.txt", u"file24.txt",
                                                   u"file25.txt"}));
    EXPECT_EQ(Panel(0), u"找到7个文件");
    EXPECT_TRUE(std::filesystem::exists(File("Df.db")));
}

} // namespace
} // namespace windowtest

namespace windowtest {
namespace {

bool g_menuWasOpen = false;

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    // A menu on screen is a window of the class "#32768".
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu && IsWindowVisible(menu)) g_menuWasOpen = true;
    (void)id; // repeats: a second menu, were there one, is closed (and counted) too
    EndMenu();
}

TEST_F(Search, RightClickOnARowOpensThePopupMenuOnce) {
    auto volume = Volume({{u"one.txt", false}, {u"two.txt", false}});
    sim::SimVolumeInstall install(u'D', volume);
    Open(u"CDE");
    SetText(form().Edit1, u".txt");
    ClickSearch();
    ASSERT_EQ(Rows().size(), 2u);

    RECT row{};
    row.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(form().ListView1, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    g_menuWasOpen = false;
    const UINT_PTR closer = SetTimer(nullptr, 0, 300, CloseMenu);
    PostMessageW(form().ListView1, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(form().ListView1, WM_RBUTTONUP, 0, at);
    for (int i = 0; i < 40; ++i) { // time for a second menu, were there one
        Pump();
        Sleep(20);
    }
    EXPECT_EQ(form().PopupMenuOpens(), 1);
    EXPECT_TRUE(g_menuWasOpen);
    // The right click selected the row it was on.
    EXPECT_EQ(SendMessageW(form().ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);

    // The menu key (WM_CONTEXTMENU with no position) opens it too, once.
    SendMessageW(form().Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form().ListView1), -1);
    Pump();
    EXPECT_EQ(form().PopupMenuOpens(), 2);
    KillTimer(nullptr, closer);
}

} // namespace
} // namespace windowtest
