// The result list in the real window: the rows' icons, and what a click, a double click, the
// popup menu's items, the banner and the status bar do with the row under them.
#include "window_fixture.h"

#include "mainwindow/index_files.h"
#include "mainwindow/row_actions.h"
#include "mainwindow/search_state.h"
#include "platform/file_identity.h"
#include "platform/shell.h"
#include "platform/shell_calls.h"
#include "platform/sim/sim_volume.h"
#include "platform/text.h"

#include <map>
#include <string>
#include <vector>

namespace windowtest {
namespace {

// What the window asked the shell to open; answered as the shell would for an opened file, or by
// the system itself for the requests whose target the test wants really tried. The program runs
// unelevated, so every request goes to the shell directly. The disk holds the prepared index of
// C: under its numbers (`disk`, path to file id), seen under the letter E: as well; paths not in
// it are missing.
struct ShellRecorder {
    std::vector<platform::ShellRequest> requests;
    std::vector<std::intptr_t> answers;
    bool passThrough = false;
    platform::ShellExecutor previous;
    platform::ElevationQuery previousElevation;
    platform::FileIdReader previousIds;
    std::map<std::u16string, std::uint64_t> disk;

    ShellRecorder() {
        for (const char16_t* drive : {u"C:\\", u"E:\\"}) {
            const std::u16string root = drive;
            disk[root] = 5;
            disk[root + u"report.txt"] = 100;
            disk[root + u"reports\\"] = 200;
            disk[root + u"reports\\2019\\"] = 201;
            disk[root + u"reports\\2019\\annual report.docx"] = 102;
        }
        previous = platform::SetShellExecuteForTests([this](const platform::ShellRequest& r) {
            requests.push_back(r);
            const std::intptr_t answer = passThrough ? platform::sys::ShellExecuteDefault(r) : 42;
            answers.push_back(answer);
            return answer;
        });
        previousElevation = platform::SetElevationForTests([] { return false; });
        previousIds = platform::SetFileIdForTests([this](const std::u16string& path, std::uint64_t& id) {
            const auto found = disk.find(path);
            if (found == disk.end()) return std::uint32_t(2);
            id = found->second;
            return std::uint32_t(0);
        });
    }
    ~ShellRecorder() {
        platform::SetShellExecuteForTests(std::move(previous));
        platform::SetElevationForTests(std::move(previousElevation));
        platform::SetFileIdForTests(std::move(previousIds));
    }
    std::vector<std::u16string> Targets() const {
        std::vector<std::u16string> targets;
        for (const auto& r : requests) targets.push_back(r.target);
        return targets;
    }
};

std::shared_ptr<sim::SimVolumeState> Volume(const std::vector<std::pair<std::u16string, bool>>& entries) {
    auto state = std::make_shared<sim::SimVolumeState>();
    sim::EnumBufferBuilder buffer(0x10000);
    std::uint64_t frn = 100;
    for (const auto& [name, folder] : entries) buffer.add(name, folder ? 0x10 : 0x20, frn++, 5);
    state->buffers.push_back(buffer.bytes());
    return state;
}

class ResultRows : public WindowTest {
  protected:
    // The saved index of C: C:\reports\2019\annual report.docx, C:\report.txt, C:\reports\.
    void SearchPreparedIndex() {
        SearchState saved;
        saved.FileList.append(u"report.txt", 100, 5);
        saved.FileList.append(u"annual report.docx", 102, 201);
        saved.DirList.append(u"reports", 200, 5);
        saved.DirList.append(u"2019", 201, 200);
        saved.IndexedDrive = u'C';
        savedt(saved);
        WriteFile("set.ini", "[set]\r\np=C:\\\r\nm=2\r\n");
        Open(u"CDE");
        SetText(form().Edit1, u"report");
        ClickSearch();
        ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"report.txt", u"annual report.docx"}));
        ASSERT_EQ(Panel(0), u"找到2个文件");
    }

    LPARAM RowPoint(int row) {
        RECT r{};
        r.left = LVIR_LABEL;
        EXPECT_TRUE(SendMessageW(form().ListView1, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void ClickAt(HWND control, LPARAM at) {
        PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(control, WM_LBUTTONUP, 0, at);
        Pump();
    }
    void ClickRow(int row) { ClickAt(form().ListView1, RowPoint(row)); }
    void DoubleClickRow(int row) {
        const LPARAM at = RowPoint(row);
        ClickAt(form().ListView1, at);
        PostMessageW(form().ListView1, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(form().ListView1, WM_LBUTTONUP, 0, at);
        Pump();
    }
    // The popup menu's items reach the window as the menu sends them.
    void MenuItem(UINT id) {
        SendMessageW(form().Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Pump();
    }
    long Selected() {
        return long(SendMessageW(form().ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    }
    int Image(int row) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iImage = -100;
        SendMessageW(form().ListView1, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
};

TEST_F(ResultRows, ClickShowsTheFullPathAndTheOpenActionsOpenFileAndFolder) {
    ShellRecorder shell;
    SearchPreparedIndex();
    ClickRow(1);
    ASSERT_EQ(Selected(), 1);
    EXPECT_EQ(Panel(1), u"C:\\reports\\2019\\annual report.docx");
    EXPECT_TRUE(shell.requests.empty());

    DoubleClickRow(1);
    MenuItem(TForm1::N1);
    MenuItem(TForm1::N2);
    EXPECT_EQ(shell.Targets(), (std::vector<std::u16string>{u"C:\\reports\\2019\\annual report.docx",
                                                            u"C:\\reports\\2019\\annual report.docx",
                                                            u"C:\\reports\\2019\\"}));
    for (const auto& r : shell.requests) EXPECT_EQ(r.parameters, u"");

    ClickRow(0);
    EXPECT_EQ(Panel(1), u"C:\\report.txt");
}

TEST_F(ResultRows, OpeningAMissingFileChangesNothing) {
    ShellRecorder shell;
    SearchPreparedIndex();
    ClickRow(0);
    const std::u16string panel0 = Panel(0), panel1 = Panel(1);
    MessageBoxAnswerer boxes;
    // C:\report.txt does not exist in the Wine prefix: as if it went right after the check that
    // it is still the entry's file.
    shell.passThrough = true;
    DoubleClickRow(0);
    MenuItem(TForm1::N1);
    ASSERT_EQ(shell.answers.size(), 2u);
    EXPECT_LE(shell.answers[0], platform::kShellExecuteMaxError);
    EXPECT_EQ(Panel(0), panel0);
    EXPECT_EQ(Panel(1), panel1);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"report.txt", u"annual report.docx"}));
    EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(ResultRows, BannerAndStatusBarOpenTheHomePage) {
    ShellRecorder shell;
    Open(u"CDE");
    ClickAt(form().Image1, MAKELPARAM(20, 20));
    ClickAt(form().StatusBar1, MAKELPARAM(10, 5));
    EXPECT_EQ(shell.Targets(), (std::vector<std::u16string>{kMakerHomePage, kMakerHomePage}));
    for (const auto& r : shell.requests) EXPECT_EQ(r.parameters, u"");
}

TEST_F(ResultRows, WithNoRowSelectedNothingHappens) {
    ShellRecorder shell;
    SearchPreparedIndex();
    const std::u16string panel1 = Panel(1);
    // A click below the last row selects nothing.
    RECT client;
    GetClientRect(form().ListView1, &client);
    ClickAt(form().ListView1, MAKELPARAM(20, client.bottom - 5));
    ASSERT_EQ(Selected(), -1);
    MenuItem(TForm1::N1);
    MenuItem(TForm1::N2);
    EXPECT_EQ(Panel(1), panel1);
    EXPECT_TRUE(shell.requests.empty());
}

TEST_F(ResultRows, AChangedDriveBoxGivesTheNewLetterOverTheOldFolders) {
    ShellRecorder shell;
    SearchPreparedIndex();
    SetText(form().ComboBox1, u"E:\\");
    ClickRow(1);
    EXPECT_EQ(Panel(1), u"E:\\reports\\2019\\annual report.docx");
    MenuItem(TForm1::N2);
    EXPECT_EQ(shell.Targets(), (std::vector<std::u16string>{u"E:\\reports\\2019\\"}));

    // With the box emptied there is no letter: the actions do nothing.
    const std::u16string panel1 = Panel(1);
    SetText(form().ComboBox1, u"");
    ClickRow(0);
    MenuItem(TForm1::N1);
    EXPECT_EQ(Panel(1), panel1);
    EXPECT_EQ(shell.requests.size(), 1u);
}

TEST_F(ResultRows, AnOldRowDoesNothingWhileAStreamingScanRuns) {
    ShellRecorder shell;
    auto earlier = Volume({{u"old.txt", false}});
    auto streaming = Volume({{u"new1.txt", false}, {u"new2.txt", false}, {u"new3.txt", false}});
    Open(u"CDE");
    {
        sim::SimVolumeInstall e(u'E', earlier); // one simulated drive at a time
        SetText(form().ComboBox1, u"E:\\");
        SetText(form().Edit1, u".txt");
        ClickSearch();
    }
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"old.txt"}));
    ClickRow(0);
    ASSERT_EQ(Panel(1), u"E:\\old.txt"); // the row has an element behind it before the scan
    sim::SimVolumeInstall d(u'D', streaming);

    SetText(form().ComboBox1, u"D:\\");
    SetCheck(form().CheckBox2, true);
    Driver driver;
    std::u16string panel1Before, panel1After;
    std::vector<std::u16string> rowsDuringScan;
    driver.Post([&] {
        rowsDuringScan = Rows();
        SendMessageW(form().StatusBar1, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"before"));
        panel1Before = Panel(1);
        ClickRow(0);
        DoubleClickRow(0);
        MenuItem(TForm1::N1);
        MenuItem(TForm1::N2);
        panel1After = Panel(1);
    });
    SendMessageW(form().Button4, BM_CLICK, 0, 0);
    Pump();

    EXPECT_EQ(driver.ran(), 1);
    EXPECT_EQ(rowsDuringScan, (std::vector<std::u16string>{u"old.txt"}));
    EXPECT_EQ(panel1Before, u"before");
    EXPECT_EQ(panel1After, u"before");
    EXPECT_TRUE(shell.requests.empty());
    // Once the run is over, the new rows act again.
    ASSERT_EQ(Rows().size(), 3u);
    ClickRow(2);
    EXPECT_EQ(Panel(1), u"D:\\new3.txt");
}

TEST_F(ResultRows, IconsAreAskedOncePerExtensionAndShared) {
    auto volume = Volume({{u"a.TXT", false},
                          {u"b.txt", false},
                          {u"Makefile", false},
                          {u"README", false},
                          {u"photos.2019", true}});
    sim::SimVolumeInstall d(u'D', volume);
    Open(u"CDE");
    SetText(form().ComboBox1, u"D:\\");
    SetCheck(form().CheckBox3, true);
    SetText(form().Edit1, u".");
    ClickSearch();
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"a.TXT", u"b.txt", u"photos.2019"}));
    UpdateWindow(form().ListView1);
    const int txt = Image(0), folder = Image(2);
    EXPECT_GE(txt, 0);
    EXPECT_GE(folder, 0);
    EXPECT_EQ(Image(1), txt);
    EXPECT_NE(folder, txt);
    EXPECT_EQ(form().ShellIconRequests(), 2);

    // The cache lives as long as the window: later searches ask only for new extensions.
    SetText(form().Edit1, u"Make");
    ClickSearch();
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"Makefile"}));
    const int none = Image(0);
    EXPECT_GE(none, 0);
    SetText(form().Edit1, u"READ");
    ClickSearch();
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"README"}));
    EXPECT_EQ(Image(0), none);
    SetText(form().Edit1, u".");
    ClickSearch();
    EXPECT_EQ(Image(0), txt);
    EXPECT_EQ(Image(2), folder);

    EXPECT_EQ(form().ShellIconRequests(), 3);
    ASSERT_TRUE(form().IconCache);
    std::vector<std::u16string> extensions;
    for (const auto& pair : form().IconCache->Pairs()) extensions.push_back(pair.first);
    EXPECT_EQ(extensions, (std::vector<std::u16string>{u".TXT", u".2019", u""}));
    EXPECT_EQ(ImageList_GetImageCount(form().ImageList1.get()), 3);
}

TEST_F(ResultRows, ScrollingToTheLastOfManyRowsShowsItWithItsIcon) {
    std::vector<std::pair<std::u16string, bool>> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({u"f" + platform::DecimalText(i) + (i % 2 ? u".log" : u".dat"), false});
    entries.push_back({u"last.cfg", false});
    auto volume = std::make_shared<sim::SimVolumeState>();
    {
        sim::EnumBufferBuilder buffer(0x10000);
        std::uint64_t frn = 100;
        for (const auto& [name, folder] : entries) buffer.add(name, 0x20, frn++, 5);
        volume->buffers.push_back(buffer.bytes());
    }
    sim::SimVolumeInstall d(u'D', volume);
    Open(u"CDE");
    SetText(form().ComboBox1, u"D:\\");
    SetText(form().Edit1, u".");
    ClickSearch();
    ASSERT_EQ(Panel(0), u"找到5001个文件");
    const int count = int(SendMessageW(form().ListView1, LVM_GETITEMCOUNT, 0, 0));
    ASSERT_EQ(count, 5001);
    SendMessageW(form().ListView1, LVM_ENSUREVISIBLE, count - 1, FALSE);
    UpdateWindow(form().ListView1);
    wchar_t text[64] = {};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(form().ListView1, LVM_GETITEMTEXTW, count - 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(platform::U(text), u"last.cfg");
    EXPECT_GE(Image(count - 1), 0);
    // Only the rows drawn so far were given an icon, each extension asked once.
    EXPECT_LE(form().ShellIconRequests(), 3);
    EXPECT_GE(Image(0), 0);
    EXPECT_EQ(form().ShellIconRequests(), 3);
}

// Names that hide what they are, as a volume can report them: the rows show every hidden
// character spelled out and carry the icon of the extension they show; opening one opens nothing
// and says why in panel 1; a click shows the path as the row shows the name.
TEST_F(ResultRows, HostileNamesShowWhatTheyAreAndAreNotOpened) {
    using namespace std::string_literals;
    ShellRecorder shell;
    auto volume = Volume({{u"invoice\u202Efdp.exe", false},
                          {u"evil.exe\0.pdf"s, false},
                          {u"plain.exe", false},
                          {u"plain.pdf", false},
                          {u"a.pdf\\..\\..\\x.exe", false},
                          {u"\u2067x\u2069.txt.", false}});
    sim::SimVolumeInstall d(u'D', volume);
    Open(u"CDE");
    SetText(form().ComboBox1, u"D:\\");
    SetText(form().Edit1, u".");
    ClickSearch();
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"invoice<U+202E>fdp.exe", u"evil.exe<U+0000>.pdf",
                                                   u"plain.exe", u"plain.pdf", u"a.pdf\\..\\..\\x.exe",
                                                   u"<U+2067>x<U+2069>.txt."}));
    UpdateWindow(form().ListView1);
    EXPECT_EQ(Image(0), Image(2)); // the program's icon, not a document's
    EXPECT_EQ(Image(1), Image(3));
    EXPECT_NE(Image(0), Image(1));

    const std::vector<std::u16string> why = {
        RefusedNameText(NameFault::DirectionControl), RefusedNameText(NameFault::ControlCharacter), u"",
        u"", RefusedNameText(NameFault::PathCharacter), RefusedNameText(NameFault::DirectionControl)};
    for (int row : {0, 1, 4, 5}) {
        ClickRow(row);
        EXPECT_EQ(Panel(1), u"D:\\" + Rows()[row]) << row;
        DoubleClickRow(row);
        EXPECT_EQ(Panel(1), why[row]) << row;
        SendMessageW(form().StatusBar1, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L""));
        MenuItem(TForm1::N1);
        EXPECT_EQ(Panel(1), why[row]) << row;
    }
    EXPECT_TRUE(shell.requests.empty());
}

// The disk no longer holds what the index says: the actions open nothing and say so.
TEST_F(ResultRows, AnEntryRenamedOrReplacedSinceTheIndexIsNotOpened) {
    ShellRecorder shell;
    SearchPreparedIndex();
    shell.disk[u"C:\\reports\\2019\\annual report.docx"] = 999; // another file under that name
    shell.disk.erase(u"C:\\report.txt");                          // renamed away
    for (int row : {0, 1}) {
        ClickRow(row);
        DoubleClickRow(row);
        EXPECT_EQ(Panel(1), kIndexOutOfDateText) << row;
    }
    EXPECT_TRUE(shell.requests.empty());
    // The folder of row 1 is still the one indexed.
    MenuItem(TForm1::N2);
    EXPECT_EQ(shell.Targets(), (std::vector<std::u16string>{u"C:\\reports\\2019\\"}));
}

} // namespace
} // namespace windowtest
