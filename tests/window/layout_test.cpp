// What the window looks like: caption, frame, client size, every control's place and size at the
// system's DPI, the tab order, the hints, the cursors, the status panels, the result list's column.
#include "window_fixture.h"

#include "mainwindow/banner_win32.h"

namespace windowtest {
namespace {

// Checks the live window by asking Windows for its styles, rectangles, messages and cursors, and
// compares the answers with literal expectations. Each test calls Open first, because the handles
// and the DPI are read from the form afterwards. Expected sizes are written in 96 DPI units: S
// scales them to the form's DPI, and Place gives a control's real rectangle in client coordinates,
// so the two can be compared directly. The resize and keyboard tests change the window and call
// Pump before they read the result.
class Layout : public WindowTest {
  protected:
    // MulDiv rounds to the nearest integer instead of truncating: at 144 DPI, S(447) is 670.5 and
    // gives 671. An expectation computed with plain integer division would be one pixel short
    // there.
    int S(int v) { return MulDiv(v, int(form().Dpi()), 96); }
    RECT Place(HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        // The RECT is passed as two POINTs, its top left and bottom right corners, hence the count
        // of 2. The null source window means screen coordinates, which is what GetWindowRect
        // returns.
        MapWindowPoints(nullptr, form().Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(Layout, WindowHasItsCaptionFrameAndClientSize) {
    Open();
    HWND hwnd = form().Handle();
    EXPECT_EQ(Text(hwnd), u"青岚星桥");
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_THICKFRAME);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, S(447));
    EXPECT_EQ(client.bottom, S(456));
    // Centred on the screen at the first show.
    RECT frame;
    GetWindowRect(hwnd, &frame);
    // The tolerance of 1 covers the halving of odd sizes: a frame 463 wide on a 1920 screen can
    // run from 728 to 1191, whose middle comes out as 959 against 960.
    EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    // The program's own icon, both sizes.
    EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICONSM), 0u);
}

struct Placed {
    const char* name;
    // A pointer to member, so a row names the control and the handle is fetched from the current
    // form only when the row is checked.
    HWND TForm1::*field;
    int x, y, width, height;
    const char16_t* text;
};

TEST_F(Layout, EveryControlSitsAtItsPlaceWithItsText) {
    Open();
    const Placed table[] = {
        {"Label1", &TForm1::Label1, 8, 176, 48, 13, u"选择磁盘"},
        {"RadioButton1", &TForm1::RadioButton1, 144, 175, 113, 17, u"新建文件索引"},
        {"RadioButton2", &TForm1::RadioButton2, 280, 175, 113, 17, u"用历史的文件索引"},
        {"CheckBox1", &TForm1::CheckBox1, 8, 198, 153, 17, u"用完即走，不保存索引"},
        {"CheckBox3", &TForm1::CheckBox3, 177, 198, 97, 17, u"搜索文件夹"},
        {"CheckBox2", &TForm1::CheckBox2, 280, 198, 104, 17, u"显示搜索过程"},
        {"Label2", &TForm1::Label2, 8, 233, 72, 13, u"要搜索文件名"},
        {"Edit1", &TForm1::Edit1, 86, 230, 252, 21, u""},
        {"Button4", &TForm1::Button4, 344, 224, 81, 33, u"搜索"},
        {"Image1", &TForm1::Image1, 0, 0, 447, 167, u""},
    };
    // Position and size are scaled separately, not the far edges. At 120 DPI Label2 has its top at
    // S(233) = 291 and height S(13) = 16, so it ends at 307, while scaling the edge 246 would give
    // 308.
    for (const Placed& p : table) {
        SCOPED_TRACE(p.name);
        const RECT r = Place(form().*p.field);
        EXPECT_EQ(r.left, S(p.x));
        EXPECT_EQ(r.top, S(p.y));
        EXPECT_EQ(r.right - r.left, S(p.width));
        EXPECT_EQ(r.bottom - r.top, S(p.height));
        EXPECT_EQ(Text(form().*p.field), p.text);
    }
    // The drive box: its text field where the table puts it (its height follows the font).
    const RECT combo = Place(form().ComboBox1);
    EXPECT_EQ(combo.left, S(62));
    EXPECT_EQ(combo.top, S(173));
    EXPECT_EQ(combo.right - combo.left, S(49));
    EXPECT_NEAR(combo.bottom - combo.top, S(21), S(2));
}

TEST_F(Layout, ListAndStatusBarHoldTheBottomEdge) {
    Open();
    RECT client;
    GetClientRect(form().Handle(), &client);
    const RECT bar = Place(form().StatusBar1);
    const RECT list = Place(form().ListView1);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.right - bar.left, client.right);
    EXPECT_NEAR(bar.bottom - bar.top, S(19), S(4));
    EXPECT_EQ(list.bottom, bar.top);
    // The list has a fixed height and is stacked on the bar, so the bar's height decides where the
    // list begins. At 96 DPI a 19 pixel bar puts the list's top at 456 - 19 - 174 = 263, below the
    // button's end at 257; a 23 pixel bar still leaves it at 259.
    EXPECT_EQ(list.bottom - list.top, S(174));
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.right, client.right);
    // Nothing of the list covers the search button.
    EXPECT_GE(list.top, Place(form().Button4).bottom);

    // Wider and taller: the banner, the list and the bar follow the edges, the rest stays.
    RECT frame;
    GetWindowRect(form().Handle(), &frame);
    // The outer frame grows by these amounts and so does the client area, as the borders and
    // caption keep their size. SWP_NOMOVE makes the two zero coordinates ignored.
    SetWindowPos(form().Handle(), nullptr, 0, 0, frame.right - frame.left + S(100),
                 frame.bottom - frame.top + S(80), SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    GetClientRect(form().Handle(), &client);
    EXPECT_EQ(Place(form().Image1).right, client.right);
    EXPECT_EQ(Place(form().StatusBar1).bottom, client.bottom);
    EXPECT_EQ(Place(form().ListView1).bottom, Place(form().StatusBar1).top);
    EXPECT_EQ(Place(form().ListView1).right, client.right);
    // The variable list still holds the rectangle from before the resize: the top must not move,
    // so the added height goes into the list's rows.
    EXPECT_EQ(Place(form().ListView1).top, list.top);
    EXPECT_EQ(Place(form().Button4).left, S(344));
}

TEST_F(Layout, StatusBarHasTwoPanelsTheFirst100Wide) {
    Open();
    // Room for four parts although two are expected. SB_GETPARTS returns the real count and fills
    // in right edges, not widths; the first edge equals the first width because that panel starts
    // at 0.
    int parts[4] = {};
    EXPECT_EQ(SendMessageW(form().StatusBar1, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 2);
    EXPECT_EQ(parts[0], S(100));
    // An edge of -1 means the panel runs to the right end of the bar, whatever the window's width.
    EXPECT_EQ(parts[1], -1);
}

// The name column gives up part of its 400 pixels so that the folder column fits beside it.
TEST_F(Layout, ResultListHasTheNameAndFolderColumnsAndSmallImages) {
    Open();
    HWND header = reinterpret_cast<HWND>(SendMessageW(form().ListView1, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
    const char16_t* captions[] = {u"文件名", u"所在文件夹"};
    int widths = 0;
    for (int i = 0; i < 2; ++i) {
        wchar_t text[32] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = 32;
        ASSERT_TRUE(SendMessageW(form().ListView1, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(platform::U(text), captions[i]);
        EXPECT_GE(column.cx, S(120));
        widths += column.cx;
    }
    // Both fit in the list beside a vertical scroll bar: no row needs scrolling sideways.
    RECT client;
    GetClientRect(form().ListView1, &client);
    EXPECT_LE(widths, client.right - GetSystemMetrics(SM_CXVSCROLL));
    // Together with the line above, this lets the sum fall at most one pixel short of the free
    // width. With a client width of 447 and a 17 pixel scroll bar, the columns must add up to 429
    // or 430.
    EXPECT_GE(widths, client.right - GetSystemMetrics(SM_CXVSCROLL) - 1);
    EXPECT_FALSE(GetWindowLongW(header, GWL_STYLE) & HDS_NOSIZING);
    const LONG style = GetWindowLongW(form().ListView1, GWL_STYLE);
    // The view type is a value of several bits, so it is masked and compared whole: LVS_LIST
    // contains the LVS_REPORT bit and would pass a plain bit test.
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_FALSE(style & LVS_EDITLABELS);
    EXPECT_FALSE(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING));
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(form().ListView1, LVM_GETIMAGELIST, LVSIL_SMALL, 0)),
              form().ImageList1.get());
    EXPECT_EQ(ImageList_GetImageCount(form().ImageList1.get()), 0);
}

// The two radio buttons are one group, as in every Windows dialog: Tab reaches the pair once, in
// its place of the order, and the arrow keys move between them.
TEST_F(Layout, TabOrderFollowsTheTable) {
    Open();
    HWND hwnd = form().Handle();
    const HWND expected[] = {form().Edit1,     form().RadioButton1, form().Button4,
                             form().CheckBox1, form().ListView1,    form().CheckBox2,
                             form().CheckBox3, form().ComboBox1};
    // Starts from the last entry of the table, so the first step also proves that the order wraps
    // round from ComboBox1 to Edit1.
    HWND at = form().ComboBox1;
    for (HWND next : expected) {
        at = GetNextDlgTabItem(hwnd, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), GetDlgCtrlID(next));
    }
    EXPECT_EQ(GetNextDlgGroupItem(hwnd, form().RadioButton1, FALSE), form().RadioButton2);
    EXPECT_EQ(GetNextDlgGroupItem(hwnd, form().RadioButton2, FALSE), form().RadioButton1);
    // The labels, the banner and the status bar take no focus.
    for (HWND none : {form().Label1, form().Label2, form().Image1, form().StatusBar1})
        EXPECT_FALSE(GetWindowLongW(none, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Layout, ArrowKeysMoveBetweenTheRadioButtonsAndSelect) {
    Open();
    ASSERT_TRUE(IsChecked(form().RadioButton1));
    SetFocus(form().RadioButton1);
    // Posted, not sent: dialog keys are handled as the message loop takes them from the queue, and
    // a sent message would go straight to the button's procedure.
    PostMessageW(form().RadioButton1, WM_KEYDOWN, VK_RIGHT, 0x014D0001);
    Pump();
    EXPECT_EQ(GetFocus(), form().RadioButton2);
    EXPECT_TRUE(IsChecked(form().RadioButton2));
    EXPECT_FALSE(IsChecked(form().RadioButton1));
}

TEST_F(Layout, TabKeyMovesTheFocusThroughTheUiLoop) {
    Open();
    SetFocus(form().Edit1);
    PostMessageW(form().Edit1, WM_KEYDOWN, VK_TAB, 0x000F0001);
    Pump();
    EXPECT_EQ(GetFocus(), form().RadioButton1);
}

TEST_F(Layout, CheckBoxHintsAreTooltips) {
    Open();
    HWND tips = form().Hints();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    const std::pair<HWND, const char16_t*> hints[] = {
        {form().CheckBox1, u"勾选后不能使用历史索引功能"},
        {form().CheckBox2, u"显示要费时间，速度要慢"},
    };
    for (const auto& [control, hint] : hints) {
        wchar_t text[128] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = form().Handle();
        // A tool is found by its owner window and id together, and here the id is the control's
        // handle. If no tool matches, text stays empty and the comparison fails.
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(platform::U(text), hint);
    }
}

TEST_F(Layout, BannerAndStatusBarShowTheHandCursor) {
    Open();
    // A system cursor is shared, so loading it again yields the same handle and plain comparison
    // works. The banner has it in its window class, while the status bar sets it in answer to
    // WM_SETCURSOR.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(form().Image1, GCLP_HCURSOR)), hand);
    SendMessageW(form().StatusBar1, WM_SETCURSOR, reinterpret_cast<WPARAM>(form().StatusBar1),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), hand);
    // The banner holds the embedded 532 x 215 picture, decoded.
    const SIZE picture = BannerPictureSize(form().Image1);
    EXPECT_EQ(picture.cx, 532);
    EXPECT_EQ(picture.cy, 215);
}

TEST_F(Layout, PopupMenuHasItsThreeItems) {
    Open();
    HMENU menu = form().PopupMenu1.get();
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    wchar_t text[32];
    // MF_BYPOSITION makes the number an index, not a command id, so each caption is tied to the id
    // found at the same place.
    GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
    EXPECT_EQ(platform::U(text), u"打开文件");
    EXPECT_EQ(GetMenuItemID(menu, 0), TForm1::N1);
    GetMenuStringW(menu, 1, text, 32, MF_BYPOSITION);
    EXPECT_EQ(platform::U(text), u"打开文件夹");
    EXPECT_EQ(GetMenuItemID(menu, 1), TForm1::N2);
    GetMenuStringW(menu, 2, text, 32, MF_BYPOSITION);
    EXPECT_EQ(platform::U(text), u"复制完整路径");
    EXPECT_EQ(GetMenuItemID(menu, 2), TForm1::N3);
}

} // namespace
} // namespace windowtest
