// The result list's folder column, the full path on hover, the list taking a larger window's room,
// and the keys of the list (Enter, Ctrl+C, Down from the search box, Esc back to it). Keys are
// posted to the control that has the focus and reach it through the UI loop's own dispatch, as a
// user's keys do, dialog navigation included.
#include "shell_recorder.h"
#include "window_fixture.h"

#include "mainwindow/row_actions.h"
#include "mainwindow/row_path_texts.h"
#include "mainwindow/search_state.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace windowtest {
namespace {

constexpr int kProjects = 40;

std::u16string Project(int i) {
    const std::u16string n = platform::DecimalText(i);
    return u"project" + (n.size() < 2 ? u"0" + n : n);
}

class RowsAndKeys : public WindowTest {
  protected:
    int S(int v) { return MulDiv(v, int(form().Dpi()), 96); }

    // The index of D: in memory: project01 ... project40 in the root, each holding README.md
    // (numbers 1000 + i in folders 200 + i); project07 also holds "docs\README.md" and a name
    // with a direction override. The disk (`shell`) knows every one of them.
    void SearchEqualNames(ShellRecorder& shell) {
        Open(u"CDE");
        SearchState& state = form().State();
        state.BeginIndex(u'D');
        // The index is of the volume the recorder's disk stands for, as a build would record it.
        state.origin.volumeSerialKnown = true;
        state.origin.volumeSerial = ShellRecorder::kSerial;
        for (int i = 1; i <= kProjects; ++i) {
            state.DirList.append(Project(i), 200 + i, 5);
            state.FileList.append(u"README.md", 1000 + i, 200 + i);
            shell.disk[u"D:\\" + Project(i) + u"\\README.md"] = 1000 + i;
        }
        state.DirList.append(u"docs", 300, 207);
        state.FileList.append(u"README.md", 1100, 300);
        state.FileList.append(u"README\u202Edm.exe", 1101, 207);
        shell.disk[u"D:\\project07\\docs\\README.md"] = 1100;
        SetText(form().ComboBox1, u"D:\\");
        SetText(form().Edit1, u"README");
        ClickSearch();
        ASSERT_EQ(Rows().size(), std::size_t(kProjects + 2));
        UpdateWindow(form().ListView1);
    }

    std::u16string Cell(int row, int column) {
        wchar_t buffer[512] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 512;
        SendMessageW(form().ListView1, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return platform::U(buffer);
    }
    long Selected() {
        return long(SendMessageW(form().ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    }
    void Select(int row) {
        ListView_SetItemState(form().ListView1, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // A key as the keyboard delivers it: to the focused control, through the UI loop. With `ctrl`
    // the thread's keyboard state has Ctrl held down meanwhile.
    void Key(UINT vk, bool ctrl = false) {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr);
        BYTE saved[256], state[256];
        GetKeyboardState(saved);
        std::copy(std::begin(saved), std::end(saved), std::begin(state));
        if (ctrl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        SetKeyboardState(state);
        const bool extended = vk == VK_DOWN || vk == VK_UP || vk == VK_HOME || vk == VK_END;
        const LPARAM down = 1 | LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16) | (extended ? 1 << 24 : 0);
        PostMessageW(focus, WM_KEYDOWN, vk, down);
        PostMessageW(focus, WM_KEYUP, vk, down | LPARAM(0xC0000000u));
        Pump();
        SetKeyboardState(saved);
    }
    static void PutOnClipboard(const std::u16string& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * 2);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
    static std::u16string Clipboard() {
        std::u16string text = u"<nothing>";
        if (!OpenClipboard(nullptr)) return u"<not opened>";
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = platform::U(static_cast<const wchar_t*>(GlobalLock(data)));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }
    RECT Place(HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, form().Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    int ColumnWidth(int column) {
        return int(SendMessageW(form().ListView1, LVM_GETCOLUMNWIDTH, column, 0));
    }
};

TEST_F(RowsAndKeys, EqualNamesShowTheirOwnFolders) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    std::set<std::u16string> folders;
    for (int i = 0; i < kProjects; ++i) {
        EXPECT_EQ(Cell(i, 0), u"README.md");
        EXPECT_EQ(Cell(i, 1), u"D:\\" + Project(i + 1) + u"\\");
        folders.insert(Cell(i, 1));
    }
    EXPECT_EQ(folders.size(), std::size_t(kProjects));
    EXPECT_EQ(Cell(kProjects, 1), u"D:\\project07\\docs\\");
    EXPECT_EQ(Cell(kProjects + 1, 0), u"README<U+202E>dm.exe");
    EXPECT_EQ(Cell(kProjects + 1, 1), u"D:\\project07\\");

    // Both columns, captioned, side by side within the list at the designed size.
    HWND header = reinterpret_cast<HWND>(SendMessageW(form().ListView1, LVM_GETHEADER, 0, 0));
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
    wchar_t caption[32] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = caption;
    item.cchTextMax = 32;
    SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(platform::U(caption), u"所在文件夹");
    RECT client;
    GetClientRect(form().ListView1, &client);
    EXPECT_LE(ColumnWidth(0) + ColumnWidth(1), client.right);
    EXPECT_GE(ColumnWidth(1), S(120));

    // The box changed since the search: the column still says where the files are.
    SetText(form().ComboBox1, u"E:\\");
    InvalidateRect(form().ListView1, nullptr, TRUE);
    UpdateWindow(form().ListView1);
    EXPECT_EQ(Cell(3, 1), u"D:\\project04\\");
}

TEST_F(RowsAndKeys, RestingOnARowShowsItsFullPath) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    HWND tip = form().RowTip();
    ASSERT_NE(tip, nullptr);
    for (int row : {2, kProjects + 1}) {
        SendMessageW(form().ListView1, LVM_ENSUREVISIBLE, row, FALSE);
        UpdateWindow(form().ListView1);
        RECT r{};
        r.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageW(form().ListView1, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)));
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        const LPARAM inList = MAKELPARAM(at.x, at.y);
        ClientToScreen(form().ListView1, &at);
        SetCursorPos(at.x, at.y);
        // The mouse arrives and rests: the tip shows after the system's wait.
        PostMessageW(form().ListView1, WM_MOUSEMOVE, 0, inList);
        Pump(); // the tip of the row before goes
        for (int i = 0; i < 150 && !IsWindowVisible(tip); ++i) {
            Pump();
            Sleep(20);
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        EXPECT_TRUE(IsWindowVisible(tip)) << row << ": the mouse at " << cursor.x << "," << cursor.y
                                          << ", over the list: " << (WindowFromPoint(at) == form().ListView1);
        wchar_t text[512] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = form().ListView1;
        tool.uId = 1;
        tool.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(platform::U(text), row == 2 ? u"D:\\project03\\README.md" : u"D:\\project07\\README<U+202E>dm.exe");
    }
    // The keyboard takes the tip away.
    SetFocus(form().ListView1);
    Key(VK_DOWN);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(RowsAndKeys, EnterOpensTheSelectedRowAsADoubleClickDoes) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    SetFocus(form().ListView1);
    Select(4);
    Key(VK_RETURN);
    EXPECT_EQ(shell.Targets(), (std::vector<std::u16string>{u"D:\\project05\\README.md"}));
    EXPECT_EQ(Panel(1), u"D:\\project05\\README.md");
    EXPECT_EQ(GetFocus(), form().ListView1);

    // A hostile name is refused as a double click refuses it.
    Select(kProjects + 1);
    Key(VK_RETURN);
    EXPECT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(Panel(1), RefusedNameText(NameFault::DirectionControl));

    // Enter in the search box still searches, and opens nothing.
    SetFocus(form().Edit1);
    SetText(form().Edit1, u"docs");
    Key(VK_RETURN);
    EXPECT_EQ(Panel(0), u"找到0个文件");
    EXPECT_EQ(shell.requests.size(), 1u);
}

TEST_F(RowsAndKeys, CtrlCAndTheMenuItemCopyTheFullPath) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    PutOnClipboard(u"before");
    SetFocus(form().ListView1);
    Select(kProjects);
    Key('C', true);
    EXPECT_EQ(Clipboard(), u"D:\\project07\\docs\\README.md");
    EXPECT_TRUE(shell.requests.empty());

    // C without Ctrl copies nothing.
    PutOnClipboard(u"before");
    Key('C');
    EXPECT_EQ(Clipboard(), u"before");

    // The menu item, after "打开文件夹".
    HMENU menu = form().PopupMenu1.get();
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    wchar_t text[32] = {};
    GetMenuStringW(menu, 2, text, 32, MF_BYPOSITION);
    EXPECT_EQ(platform::U(text), u"复制完整路径");
    EXPECT_EQ(GetMenuItemID(menu, 2), TForm1::N3);
    Select(0);
    SendMessageW(form().Handle(), WM_COMMAND, MAKEWPARAM(TForm1::N3, 0), 0);
    Pump();
    EXPECT_EQ(Clipboard(), u"D:\\project01\\README.md");
}

TEST_F(RowsAndKeys, NothingIsCopiedThatCouldNotBeOpened) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    SetFocus(form().ListView1);
    // A name with a direction override.
    PutOnClipboard(u"before");
    Select(kProjects + 1);
    Key('C', true);
    EXPECT_EQ(Clipboard(), u"before");
    EXPECT_EQ(Panel(1), RefusedNameText(NameFault::DirectionControl));

    // A row of D: while the box says E:.
    SetText(form().ComboBox1, u"E:\\");
    Select(0);
    Key('C', true);
    EXPECT_EQ(Clipboard(), u"before");
    EXPECT_EQ(Panel(1), kAnotherDriveText);
}

TEST_F(RowsAndKeys, DownGoesToTheFirstRowAndEscBack) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    SetFocus(form().Edit1);
    Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), form().ListView1);
    EXPECT_EQ(Selected(), 0);
    // The list's own keys go on from there.
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), 1);
    Key(VK_ESCAPE);
    EXPECT_EQ(GetFocus(), form().Edit1);
    EXPECT_EQ(Text(form().Edit1), u"README");
    EXPECT_TRUE(shell.requests.empty());

    // Esc elsewhere, and Down in an empty list, move nothing.
    SetFocus(form().CheckBox1);
    Key(VK_ESCAPE);
    EXPECT_EQ(GetFocus(), form().CheckBox1);
    SetText(form().Edit1, u"nothing such");
    ClickSearch();
    SetFocus(form().Edit1);
    Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), form().Edit1);
}

TEST_F(RowsAndKeys, ALargerWindowGivesTheListTheRoom) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    HWND hwnd = form().Handle();
    const RECT button = Place(form().Button4), edit = Place(form().Edit1), list = Place(form().ListView1);
    const int folderWidth = ColumnWidth(1), nameWidth = ColumnWidth(0);
    const int perPage = int(SendMessageW(form().ListView1, LVM_GETCOUNTPERPAGE, 0, 0));

    RECT frame;
    GetWindowRect(hwnd, &frame);
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left + S(200), frame.bottom - frame.top + S(150),
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, S(447) + S(200));
    const RECT grown = Place(form().ListView1);
    EXPECT_EQ(grown.top, list.top);
    EXPECT_EQ(grown.bottom, Place(form().StatusBar1).top);
    EXPECT_EQ(grown.bottom - grown.top, list.bottom - list.top + S(150));
    EXPECT_EQ(grown.right, client.right);
    EXPECT_GT(int(SendMessageW(form().ListView1, LVM_GETCOUNTPERPAGE, 0, 0)), perPage);
    // The controls above stay where they were; the folder column takes the new width.
    EXPECT_EQ(Place(form().Button4).left, button.left);
    EXPECT_EQ(Place(form().Button4).top, button.top);
    EXPECT_EQ(Place(form().Edit1).right, edit.right);
    EXPECT_EQ(ColumnWidth(0), nameWidth);
    EXPECT_EQ(ColumnWidth(1), folderWidth + S(200));

    // Never smaller than designed.
    SetWindowPos(hwnd, nullptr, 0, 0, S(200), S(200), SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, S(447));
    EXPECT_EQ(client.bottom, S(456));
    EXPECT_EQ(Place(form().ListView1).top, list.top);
    EXPECT_EQ(Place(form().ListView1).bottom, list.bottom);
    EXPECT_EQ(ColumnWidth(1), folderWidth);
}

TEST_F(RowsAndKeys, HeaderDividersResizeTheColumns) {
    ShellRecorder shell;
    SearchEqualNames(shell);
    HWND header = reinterpret_cast<HWND>(SendMessageW(form().ListView1, LVM_GETHEADER, 0, 0));
    for (int column : {0, 1}) {
        RECT r;
        ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r)));
        const int before = ColumnWidth(column);
        const int y = (r.top + r.bottom) / 2, x = r.right - 1;
        // A drag as the mouse delivers it: press on the divider, move, release.
        POINT at{x, y};
        ClientToScreen(header, &at);
        SetCursorPos(at.x, at.y);
        PostMessageW(header, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - S(40), y));
        PostMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(x - S(40), y));
        Pump();
        EXPECT_EQ(ColumnWidth(column), before - S(40)) << column;
    }
}

// A million rows: the folder column is built for the rows drawn and no others, however far the
// keys scroll.
TEST_F(RowsAndKeys, AMillionRowsBuildOnlyTheFoldersDrawn) {
    Open(u"CDE");
    SearchState& state = form().State();
    state.BeginIndex(u'D');
    constexpr int kFolders = 1000, kFiles = 1000000;
    for (int i = 0; i < kFolders; ++i) state.DirList.append(u"dir" + platform::DecimalText(i), 10 + i, 5);
    for (int i = 0; i < kFiles; ++i)
        state.FileList.append(u"f" + platform::DecimalText(i) + u".dat", 100000 + std::uint64_t(i), 10 + i % kFolders);
    SetText(form().ComboBox1, u"D:\\");
    SetText(form().Edit1, u".dat");
    ClickSearch();
    ASSERT_EQ(SendMessageW(form().ListView1, LVM_GETITEMCOUNT, 0, 0), kFiles);
    UpdateWindow(form().ListView1);
    const long long first = form().FolderTextsBuilt();
    const int perPage = int(SendMessageW(form().ListView1, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_GE(first, perPage);
    EXPECT_LE(first, 3LL * (perPage + 2));

    SetFocus(form().Edit1);
    Key(VK_DOWN); // into the list
    Key(VK_END);
    UpdateWindow(form().ListView1);
    ASSERT_EQ(Selected(), kFiles - 1);
    EXPECT_EQ(Cell(kFiles - 1, 1), u"D:\\dir" + platform::DecimalText((kFiles - 1) % kFolders) + u"\\");
    Key(VK_HOME);
    UpdateWindow(form().ListView1);
    ASSERT_EQ(Selected(), 0);
    const long long scrolled = form().FolderTextsBuilt() - first;
    // The last page and the first one again, each drawn a few times over: tens, not a million.
    EXPECT_GE(scrolled, 2LL * perPage);
    EXPECT_LE(scrolled, 12LL * (perPage + 2));
    std::printf("million-rows: folder texts built: first page %lld, to the end and back %lld, %d rows a page\n",
                first, scrolled, perPage);
}

} // namespace
} // namespace windowtest
