// TForm1: the window, its controls, its start and its close, its rows and their actions.
#include "mainwindow/unit1_win32.h"

#include "mainwindow/app_error.h"
#include "mainwindow/banner_win32.h"
#include "mainwindow/clipboard_win32.h"
#include "mainwindow/dpi_win32.h"
#include "mainwindow/error_display_win32.h"
#include "mainwindow/index_files.h"
#include "mainwindow/preload_steps.h"
#include "mainwindow/resource_ids.h"
#include "mainwindow/row_actions.h"
#include "mainwindow/row_path_texts.h"
#include "mainwindow/search_command.h"
#include "mainwindow/settings.h"
#include "mainwindow/window_class_win32.h"
#include "mainwindow/window_text_win32.h"
#include "platform/module_path.h"
#include "platform/text.h"
#include "platform/win32/wide_text_win32.h"
#include "syshelpers/drive_letters.h"

#include <dbt.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

const wchar_t kFormClass[] = L"QlxqTForm1";
constexpr UINT kDeferredClose = WM_APP + 1;
// A background build of the index has ended; its result waits in the live index.
constexpr UINT kIndexRebuilt = WM_APP + 2;
// The watch of a walked drive's tree has reported; its folders wait in the live index.
constexpr UINT kFoldersChanged = WM_APP + 3;
// The saved index read since the start is there (or could not be read); it waits in the preload.
constexpr UINT kIndexPreloaded = WM_APP + 4;
// Once a second a scanned index reads its change journal.
constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowMilliseconds = 1000;
constexpr int kDesignWidth = 447;
constexpr int kDesignHeight = 456;
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;

// Image1 is drawn by a window class of ours; every other control is a system class.
const wchar_t* const kBanner = nullptr;

// The controls in tab order (the order of creation is the order of the Tab key), then the ones that
// take no focus. Places and sizes at 96 DPI.
struct ControlRow {
    HWND TForm1::*field;
    const wchar_t* className;
    const wchar_t* text;
    int x, y, width, height;
    DWORD style;
    DWORD exStyle;
};

const ControlRow kControls[] = {
    {&TForm1::ComboBox1, WC_COMBOBOXW, L"C", 62, 173, 49, 21,
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0},
    {&TForm1::Edit1, WC_EDITW, L"", 86, 230, 252, 21, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
     WS_EX_CLIENTEDGE},
    {&TForm1::RadioButton1, WC_BUTTONW, L"新建文件索引", 144, 175, 113, 17,
     BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0},
    {&TForm1::RadioButton2, WC_BUTTONW, L"用历史的文件索引", 280, 175, 113, 17,
     BS_AUTORADIOBUTTON | WS_TABSTOP, 0},
    {&TForm1::Button4, WC_BUTTONW, L"搜索", 344, 224, 81, 33, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0},
    {&TForm1::CheckBox1, WC_BUTTONW, L"用完即走，不保存索引", 8, 198, 153, 17,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0},
    {&TForm1::ListView1, WC_LISTVIEWW, L"", 0, 263, 447, 174,
     LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
         WS_TABSTOP | WS_GROUP,
     WS_EX_CLIENTEDGE},
    {&TForm1::CheckBox2, WC_BUTTONW, L"显示搜索过程", 280, 198, 104, 17,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0},
    {&TForm1::CheckBox3, WC_BUTTONW, L"搜索文件夹", 177, 198, 97, 17,
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0},
    {&TForm1::Label1, WC_STATICW, L"选择磁盘", 8, 176, 48, 13, SS_LEFT | SS_NOPREFIX, 0},
    {&TForm1::Label2, WC_STATICW, L"要搜索文件名", 8, 233, 72, 13, SS_LEFT | SS_NOPREFIX, 0},
    {&TForm1::Image1, kBanner, L"", 0, 0, 447, 167, 0, 0},
    {&TForm1::StatusBar1, STATUSCLASSNAMEW, L"", 0, 437, 447, 19, SBARS_SIZEGRIP, 0},
};

// The name column gives up part of its designed 400 pixels so that the folder column beside it
// can be seen at the designed window size; the folder column takes the rest of the list's width,
// and what the list gains when the window grows.
constexpr int kNameColumnWidth = 190;
constexpr int kFolderColumnMinWidth = 120;
constexpr int kListHeight = 174;
constexpr int kStatusPanel0Width = 100;
constexpr int kImageSize = 16;
// The drop-down list of the drive box opens below its text field, this tall at 96 DPI.
constexpr int kDriveListHeight = 160;

bool Checked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND button, bool checked) {
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::u16string LastErrorText(const char16_t* call) {
    const DWORD code = GetLastError();
    return std::u16string(call) + u" failed with error " +
           platform::DecimalText(code);
}

} // namespace

// --- the window as the search command and the row actions see it ---------------------------------

class TForm1::View : public SearchView, public RowActionView {
  public:
    explicit View(TForm1& form) : f_(form) {}

    std::u16string DriveText() override { return WindowText(f_.ComboBox1); }
    bool NewIndexChosen() override { return Checked(f_.RadioButton1); }
    bool ShowProgress() override { return Checked(f_.CheckBox2); }
    std::u16string SearchText() override { return WindowText(f_.Edit1); }
    bool SearchFolders() override { return Checked(f_.CheckBox3); }
    bool DoNotSaveIndex() override { return Checked(f_.CheckBox1); }
    long SelectedRow() override {
        return long(SendMessageW(f_.ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    }
    void SelectRow(long row) override {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = 0;
        SendMessageW(f_.ListView1, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
        if (row < 0) return;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(f_.ListView1, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        SendMessageW(f_.ListView1, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
    }
    std::u16string StatusText(int panel) override {
        const LRESULT length = SendMessageW(f_.StatusBar1, SB_GETTEXTLENGTHW, WPARAM(panel), 0);
        std::wstring text(std::size_t(LOWORD(length)) + 1, L'\0');
        SendMessageW(f_.StatusBar1, SB_GETTEXTW, WPARAM(panel), reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::size_t(LOWORD(length)));
        return std::u16string(text.begin(), text.end());
    }

    void SetStatusText(int panel, const std::u16string& text) override {
        SendMessageW(f_.StatusBar1, SB_SETTEXTW, WPARAM(panel), reinterpret_cast<LPARAM>(platform::W(text)));
    }
    // A tip shown for a row would stay with the text of what the row showed before.
    void ShowRowsOf(const Tfileinfos1& rows) override {
        f_.HideRowTip();
        f_.rows_.Show(rows);
    }
    void ClearRows() override {
        f_.HideRowTip();
        f_.rows_.Clear();
    }
    void AddRow(const NameView& name) override { f_.addfl(name); }
    void ProcessMessages() override {
        f_.rows_.Flush();
        ProcessPendingMessages();
    }
    std::uint32_t TickCount() override { return GetTickCount(); }
    char16_t DecimalSeparator() override {
        wchar_t separator[8] = {};
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
            return char16_t(separator[0]);
        return u'.';
    }
    void RunStateChanged(bool running) override {
        // Rows are told to the list view in batches; the last batch of a run is shown here.
        if (!running) f_.rows_.Flush();
    }

  private:
    TForm1& f_;
};

// --- creation ------------------------------------------------------------------------------------

TForm1::TForm1(HINSTANCE instance, const Options& options)
    : instance_(instance), options_(options), view_(std::make_unique<View>(*this)) {}

TForm1::~TForm1() {
    if (hwnd_) {
        quitOnDestroy_ = false;
        DestroyWindow(hwnd_);
    }
    if (Form1 == this) Form1 = nullptr;
}

int TForm1::Scale(int pixels) const {
    return MulDiv(pixels, int(dpi_), 96);
}

std::unique_ptr<TForm1> TForm1::Create(HINSTANCE instance, const Options& options) {
    std::unique_ptr<TForm1> form(new TForm1(instance, options));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    // Shared icons: loading them again for a second window costs nothing and frees nothing.
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QLXQ_MAIN), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                             LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QLXQ_MAIN), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    if (!RegisterWindowClassOnce(wc)) throw AppError(LastErrorText(u"RegisterClassExW"));

    form->dpi_ = SystemDpi();
    RECT frame{0, 0, form->Scale(kDesignWidth), form->Scale(kDesignHeight)};
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
    HWND hwnd = CreateWindowExW(0, kFormClass, L"青岚星桥", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                instance, form.get());
    if (!hwnd) throw AppError(LastErrorText(u"CreateWindowExW"));
    form->dpi_ = WindowDpi(hwnd);
    // The build's thread only posts: the window's thread takes the result (BuildFinished).
    form->live_ = std::make_unique<LiveIndex>([hwnd] { PostMessageW(hwnd, kIndexRebuilt, 0, 0); });
    form->live_->SetWatchNotify([hwnd] { PostMessageW(hwnd, kFoldersChanged, 0, 0); });
    form->preload_ = std::make_unique<IndexPreload>(
        [hwnd] { PostMessageW(hwnd, kIndexPreloaded, 0, 0); },
        options.preloadLoader ? options.preloadLoader : IndexPreload::Loader(LoadSavedIndex));
    SetTimer(hwnd, kFollowTimer, kFollowMilliseconds, nullptr);

    form->CreateControls();
    RECT client;
    GetClientRect(hwnd, &client);
    form->Layout(client.right, client.bottom); // the status bar's panels exist before their texts
    Form1 = form.get();
    form->EventBoundary([&] { form->FormCreate(); });
    // The saved index is read while the user types the first search.
    form->EventBoundary([&] {
        StartPreload(*form->view_, *form->preload_, ExecutableFolder(platform::ModuleFileName()));
    });
    return form;
}

void TForm1::CreateControls() {
    font_.reset(CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    if (!font_) throw AppError(LastErrorText(u"CreateFontW"));

    int id = 100;
    for (const ControlRow& row : kControls) {
        ++id;
        HWND control;
        const int height = row.field == &TForm1::ComboBox1 ? row.height + kDriveListHeight : row.height;
        if (row.className == kBanner) {
            control = CreateBanner(hwnd_, instance_, id, Scale(row.x), Scale(row.y), Scale(row.width),
                                   Scale(row.height));
        } else {
            control = CreateWindowExW(row.exStyle, row.className, row.text,
                                      WS_CHILD | WS_VISIBLE | row.style, Scale(row.x), Scale(row.y),
                                      Scale(row.width), Scale(height), hwnd_,
                                      reinterpret_cast<HMENU>(INT_PTR(id)), instance_, nullptr);
        }
        if (!control) throw AppError(LastErrorText(u"CreateWindowExW"));
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        this->*row.field = control;
    }

    // The drive box's text field is as tall as the table says; the system would size it by the font.
    SendMessageW(ComboBox1, CB_SETITEMHEIGHT, WPARAM(-1), Scale(21) - 6);

    // Enter in the search box reaches its key handler; the status bar shows the hand cursor.
    SetWindowSubclass(Edit1, Edit1Proc, 1, reinterpret_cast<DWORD_PTR>(this));
    SetWindowSubclass(StatusBar1, StatusBar1Proc, 1, reinterpret_cast<DWORD_PTR>(this));

    CreateResultColumns();
    // The shell's small icons are SM_CXSMICON wide, which follows the DPI.
    const int imageSize = std::max(Scale(kImageSize), GetSystemMetrics(SM_CXSMICON));
    ImageList1.reset(ImageList_Create(imageSize, imageSize, ILC_COLOR32 | ILC_MASK, 0, 64));
    if (!ImageList1) throw AppError(LastErrorText(u"ImageList_Create"));
    SendMessageW(ListView1, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ImageList1.get()));
    rows_.Attach(ListView1);

    PopupMenu1.reset(CreatePopupMenu());
    if (!PopupMenu1) throw AppError(LastErrorText(u"CreatePopupMenu"));
    AppendMenuW(PopupMenu1.get(), MF_STRING, N1, L"打开文件");
    AppendMenuW(PopupMenu1.get(), MF_STRING, N2, L"打开文件夹");
    AppendMenuW(PopupMenu1.get(), MF_STRING, N3, L"复制完整路径");

    // The hints of the two check boxes.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
    if (tooltip_) {
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        const std::pair<HWND, const wchar_t*> hints[] = {
            {CheckBox1, L"勾选后不能使用历史索引功能"},
            {CheckBox2, L"显示要费时间，速度要慢"},
        };
        for (const auto& [control, hint] : hints) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof(tool);
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = hwnd_;
            tool.uId = reinterpret_cast<UINT_PTR>(control);
            tool.lpszText = const_cast<wchar_t*>(hint);
            SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    CreateRowTip();
}

void TForm1::CreateResultColumns() {
    // Small images, owner data (rows_ answers for the captions and the folders), the whole row
    // taking a click so that a click on the folder selects its row too.
    const DWORD extended = LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT;
    SendMessageW(ListView1, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    RECT client;
    GetClientRect(ListView1, &client);
    const int folderWidth = std::max(Scale(kFolderColumnMinWidth), int(client.right) -
                                                                       GetSystemMetrics(SM_CXVSCROLL) -
                                                                       Scale(kNameColumnWidth));
    const std::pair<const wchar_t*, int> columns[] = {{L"文件名", Scale(kNameColumnWidth)},
                                                      {L"所在文件夹", folderWidth}};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = columns[i].second;
        column.pszText = const_cast<wchar_t*>(columns[i].first);
        column.iSubItem = i;
        if (SendMessageW(ListView1, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column)) != i)
            throw AppError(u"LVM_INSERTCOLUMNW failed for column " + platform::DecimalText(i));
    }
    RECT outer;
    GetWindowRect(ListView1, &outer);
    listWidth_ = int(outer.right - outer.left);
    rows_.FolderTextsFrom([this](std::size_t row) {
        ++folderTextsBuilt_;
        return FolderColumnText(state_, row);
    });
}

// The list view's own info tips are not shown by every list view (Wine's shows none), so the full
// path of the row under the mouse is a tooltip of the window's own, one tool over the list whose
// place is the row's and whose text is the row's path.
void TForm1::CreateRowTip() {
    rowTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                              instance_, nullptr);
    if (!rowTip_) return; // the rows work without it
    SendMessageW(rowTip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = ListView1;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(rowTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SetWindowSubclass(ListView1, ListView1Proc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TForm1::HideRowTip() {
    if (!rowTip_) return;
    tipRow_ = -1;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = ListView1;
    tool.uId = 1;
    SendMessageW(rowTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool)); // an empty place
    SendMessageW(rowTip_, TTM_POP, 0, 0);
}

void TForm1::TrackRowTip(POINT at) {
    if (!rowTip_) return;
    LVHITTESTINFO hit{};
    hit.pt = at;
    const long row = long(SendMessageW(ListView1, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row == tipRow_) return;
    const std::u16string text = row >= 0 ? FullPathTipText(state_, std::size_t(row)) : std::u16string();
    RECT place{};
    place.left = LVIR_BOUNDS;
    if (text.empty() ||
        !SendMessageW(ListView1, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&place))) {
        HideRowTip();
        return;
    }
    tipRow_ = row;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = ListView1;
    tool.uId = 1;
    tool.rect = place;
    tool.lpszText = const_cast<wchar_t*>(platform::W(text));
    // Hidden first: a tip already shown for another row would otherwise stay with its old text;
    // the next move over the new row shows it again after the usual wait.
    SendMessageW(rowTip_, TTM_POP, 0, 0);
    SendMessageW(rowTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(rowTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::Layout(int width, int height) {
    if (!StatusBar1) return;
    MoveWindow(Image1, 0, 0, width, Scale(167), TRUE);
    SendMessageW(StatusBar1, WM_SIZE, 0, 0); // the bar places itself along the bottom edge
    RECT bar;
    GetWindowRect(StatusBar1, &bar);
    const int barHeight = bar.bottom - bar.top;
    // The list keeps the top it has in the designed window, under the search box, and takes every
    // pixel down to the status bar: a larger window shows more rows. The window is never smaller
    // than designed (WM_GETMINMAXINFO), so the list is never shorter than designed either.
    const int listTop = Scale(kDesignHeight) - barHeight - Scale(kListHeight);
    const int listHeight = std::max(Scale(kListHeight), height - barHeight - listTop);
    MoveWindow(ListView1, 0, height - barHeight - listHeight, width, listHeight, TRUE);
    if (listWidth_ > 0 && width != listWidth_) {
        // What the list gains or loses in width goes to the folder column, whatever width the
        // user has dragged it to.
        const int folderWidth = int(SendMessageW(ListView1, LVM_GETCOLUMNWIDTH, ResultRows::kFolderColumn, 0));
        SendMessageW(ListView1, LVM_SETCOLUMNWIDTH, ResultRows::kFolderColumn,
                     MAKELPARAM(std::max(Scale(kFolderColumnMinWidth), folderWidth + width - listWidth_), 0));
        listWidth_ = width;
    }
    int parts[2] = {Scale(kStatusPanel0Width), -1};
    SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

void TForm1::Show() {
    RECT r;
    GetWindowRect(hwnd_, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    SetFocus(ComboBox1);
}

// --- start and close -----------------------------------------------------------------------------

std::u16string TForm1::SettingsFile() const {
    return SettingsPath(ExecutableFolder(platform::ModuleFileName()));
}

void TForm1::FormCreate() {
    state_.Clear();
    RemoveStaleIndexTemporaries(); // left by a copy of the program that ended during a save

    const Settings settings = LoadSettings(SettingsFile());
    SetWindowTextW(ComboBox1, platform::W(settings.drive));
    SetChecked(RadioButton1, settings.newIndex);
    SetChecked(RadioButton2, !settings.newIndex);
    SetChecked(CheckBox1, settings.doNotSave);

    // IconCache starts empty with the window; the rows' icons are looked up through it.
    CreateIconCache();

    const std::u16string letters =
        options_.fixedDriveLetters ? options_.fixedDriveLetters() : GetFixedDriveLetters();
    // The stored drive is read back from the box, as the box holds it now, before the refill.
    const DriveBox box = FillDriveBox(letters, WindowText(ComboBox1));
    SendMessageW(ComboBox1, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& entry : box.entries)
        SendMessageW(ComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::W(entry)));
    if (box.selected != DriveBox::kNone) {
        SendMessageW(ComboBox1, CB_SETCURSEL, WPARAM(box.selected), 0);
    } else {
        SetWindowTextW(ComboBox1, L"");
    }

    view_->SetStatusText(1, std::u16string(kMakerText));
}

void TForm1::FormClose() {
    Settings settings;
    settings.drive = WindowText(ComboBox1);
    settings.newIndex = Checked(RadioButton1);
    settings.doNotSave = Checked(CheckBox1);
    SaveSettings(SettingsFile(), settings);
}

void TForm1::Button4Click() {
    ::Button4Click(*view_, state_, preload_.get());
    SettlePreload(*view_, state_, *preload_);
    if (followIndex_) live_->AfterRun(*view_, state_);
}

void TForm1::Edit1KeyDown(std::uint16_t key) {
    ::Edit1KeyDown(*view_, state_, key, preload_.get());
    SettlePreload(*view_, state_, *preload_);
    if (followIndex_) live_->AfterRun(*view_, state_);
}

void TForm1::savedt() {
    ::savedt(state_);
}

template <class F>
void TForm1::EventBoundary(F&& handler) {
    try {
        handler();
    } catch (...) {
        ReportCurrentException(hwnd_);
    }
    FinishDeferredClose();
}

void TForm1::FinishDeferredClose() {
    RegisterWatchHandle(); // the event may have started, moved or closed the watch
    // A build that arrived during a run that left by an error is taken now, by its message.
    if (live_ && live_->HandoverWaiting() && !SearchRunning() && hwnd_)
        PostMessageW(hwnd_, kIndexRebuilt, 0, 0);
    // Posted rather than done here: the handler that just returned may be inside a control's
    // own window procedure, which must not see its window destroyed under it.
    if (closeDeferred_ && !SearchRunning() && hwnd_) {
        closeDeferred_ = false;
        PostMessageW(hwnd_, kDeferredClose, 0, 0);
    }
}

// --- the rows and their actions ---------------------------------------------------------------

void TForm1::addfl(const NameView& flnm) {
    // An owner-data row holds no text: the list view asks for its caption, which is flnm, the
    // shown list's element at the row's position, when it draws it; its icon is looked up then too
    // (SetItemIcon).
    (void)flnm;
    rows_.Add();
}

namespace {
bool SameExtensionByLocale(std::u16string_view a, std::u16string_view b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, platform::W(a), int(a.size()),
                          platform::W(b), int(b.size())) == CSTR_EQUAL;
}
} // namespace

void TForm1::CreateIconCache() {
    IconCache = std::make_unique<ExtensionIconCache>(
        SameExtensionByLocale, [this](const std::u16string& extension) -> std::optional<int> {
            ++shellIconRequests_;
            SHFILEINFOW info;
            ZeroMemory(&info, sizeof(info));
            // Only the icon handle counts: the return value says nothing more about it.
            SHGetFileInfoW(platform::W(extension), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                           SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
            if (!info.hIcon) return std::nullopt;
            const int index = ImageList_AddIcon(ImageList1.get(), info.hIcon);
            DestroyIcon(info.hIcon); // the image list keeps a copy of its own
            return index;
        });
    rows_.ResolveIconsWith([this](std::size_t row) { SetItemIcon(row); });
}

void TForm1::SetItemIcon(std::size_t row) {
    if (!ImageList1 || !IconCache) return;
    // The icon goes with the extension the row shows, so that it never contradicts the caption.
    const std::u16string caption = rows_.ShownCaption(row);
    const std::optional<int> image =
        IconCache->Lookup(std::u16string(ExtensionOf(std::u16string_view(caption))));
    rows_.SetImage(row, image.value_or(-1));
}

void TForm1::OpenPopupMenu(POINT screen) {
    ++popupOpens_;
    TrackPopupMenu(PopupMenu1.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x,
                   screen.y, 0, hwnd_, nullptr);
}

void TForm1::ListView1Click() {
    ShowSelectedPath(*view_, state_);
}

void TForm1::ListView1DblClick() {
    OpenSelectedEntry(*view_, state_);
}

void TForm1::N1Click() {
    ListView1DblClick();
}

void TForm1::N2Click() {
    OpenSelectedFolder(*view_, state_);
}

void TForm1::N3Click() {
    const std::optional<std::u16string> path = PathToCopy(*view_, state_);
    if (path && !PutTextOnClipboard(hwnd_, *path)) view_->SetStatusText(1, kClipboardRefusedText);
}

void TForm1::DialogKey(UINT id) {
    // Only the result list's keys are ours: Enter in the search box never comes here (it asks for
    // the key itself), and elsewhere Enter and Esc do what they did before, nothing.
    if (GetFocus() != ListView1) return;
    if (id == IDOK) {
        // As a double click does: the path in panel 1, then the entry opened.
        EventBoundary([this] {
            ListView1Click();
            ListView1DblClick();
        });
    } else if (id == IDCANCEL) {
        // Back to the search box, its text selected as the Tab key leaves it.
        SetFocus(Edit1);
        SendMessageW(Edit1, EM_SETSEL, 0, -1);
    }
}

bool TForm1::FocusFirstRow() {
    if (SendMessageW(ListView1, LVM_GETITEMCOUNT, 0, 0) <= 0) return false;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(ListView1, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    SendMessageW(ListView1, LVM_ENSUREVISIBLE, 0, FALSE);
    SetFocus(ListView1);
    return true;
}

void TForm1::Image1Click() {
    OpenMakerHomePage(*view_);
}

void TForm1::StatusBar1Click() {
    OpenMakerHomePage(*view_);
}

// --- messages ------------------------------------------------------------------------------------

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    try {
        return form->HandleMessage(msg, wp, lp);
    } catch (...) {
        ReportCurrentException(hwnd);
        return 0;
    }
}

// A watched drive about to go (or gone) lets go of it, so that the watch never keeps a removable
// drive from being ejected. The system asks first only through the watch's own handle, registered
// below (DBT_DEVTYP_HANDLE); the volume broadcasts tell of drives that came or went. When a
// removal is refused after all, or a drive arrives, the index in memory is followed again.
void TForm1::OnDeviceChange(WPARAM event, LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header == nullptr) return;
    if (header->dbch_devicetype == DBT_DEVTYP_HANDLE) {
        const auto* handle = reinterpret_cast<const DEV_BROADCAST_HANDLE*>(data);
        if (watchNotification_ == nullptr || handle->dbch_hdevnotify != watchNotification_) return;
        switch (event) {
        case DBT_DEVICEQUERYREMOVE:
            // The handle must be closed before the answer, or the removal fails; the registration
            // stays, so that a refused removal is told here too.
            removalAsked_ = true;
            live_->CloseWatch();
            break;
        case DBT_DEVICEQUERYREMOVEFAILED:
            removalAsked_ = false;
            UnregisterWatchHandle();
            if (!SearchRunning()) live_->Follow(state_);
            RegisterWatchHandle();
            break;
        case DBT_DEVICEREMOVEPENDING:
        case DBT_DEVICEREMOVECOMPLETE:
            removalAsked_ = false;
            live_->CloseWatch();
            UnregisterWatchHandle();
            break;
        }
        return;
    }
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME) return;
    const DWORD units = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask;
    const char16_t watched = live_->WatchedDrive();
    const bool ours = watched >= u'A' && watched <= u'Z' && (units & (1u << (watched - u'A'))) != 0;
    if ((event == DBT_DEVICEQUERYREMOVE || event == DBT_DEVICEREMOVEPENDING || event == DBT_DEVICEREMOVECOMPLETE) && ours)
        live_->CloseWatch();
    else if (event == DBT_DEVICEARRIVAL && !SearchRunning())
        live_->Follow(state_);
    RegisterWatchHandle();
}

void TForm1::RegisterWatchHandle() {
    if (!live_ || !hwnd_ || removalAsked_) return;
    const std::uintptr_t handle = live_->WatchHandle();
    if (handle == notifiedHandle_) return;
    UnregisterWatchHandle();
    if (handle == 0) return;
    DEV_BROADCAST_HANDLE filter{};
    filter.dbch_size = sizeof(filter);
    filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
    filter.dbch_handle = reinterpret_cast<HANDLE>(handle);
    // Without it the watch still works; the drive then waits for the volume broadcast instead of
    // being let go of when the system asks.
    watchNotification_ = RegisterDeviceNotificationW(hwnd_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (watchNotification_ != nullptr) notifiedHandle_ = handle;
}

void TForm1::UnregisterWatchHandle() {
    if (watchNotification_ != nullptr) UnregisterDeviceNotification(watchNotification_);
    watchNotification_ = nullptr;
    notifiedHandle_ = 0;
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        Layout(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_GETMINMAXINFO: {
        // Smaller than designed, the list (aligned to the bottom) would slide over the options.
        RECT frame{0, 0, Scale(kDesignWidth), Scale(kDesignHeight)};
        AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_COMMAND: {
        const UINT id = LOWORD(wp), code = HIWORD(wp);
        const HWND from = reinterpret_cast<HWND>(lp);
        if (from == Button4 && code == BN_CLICKED) {
            EventBoundary([this] { Button4Click(); });
        } else if (from == Image1 && code == STN_CLICKED) {
            EventBoundary([this] { Image1Click(); });
        } else if (from == nullptr && code == 0 && id == N1) {
            EventBoundary([this] { N1Click(); });
        } else if (from == nullptr && code == 0 && id == N2) {
            EventBoundary([this] { N2Click(); });
        } else if (from == nullptr && code == 0 && id == N3) {
            EventBoundary([this] { N3Click(); });
        } else if (from == nullptr && (id == IDOK || id == IDCANCEL)) {
            // Enter and Esc as the UI loop's dialog navigation delivers them.
            DialogKey(id);
        }
        return 0;
    }
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lp), lp);
    case WM_CONTEXTMENU:
        // A right click has opened the menu already (NM_RCLICK); only the keyboard's menu key and
        // Shift+F10 come here alone, with no position.
        if (reinterpret_cast<HWND>(wp) == ListView1 && lp == -1) {
            POINT at{0, 0};
            const int selected = int(SendMessageW(ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
            RECT item{};
            item.left = LVIR_BOUNDS;
            if (selected >= 0 &&
                SendMessageW(ListView1, LVM_GETITEMRECT, WPARAM(selected), reinterpret_cast<LPARAM>(&item)))
                at = POINT{item.left, item.bottom};
            ClientToScreen(ListView1, &at);
            OpenPopupMenu(at);
            return 0;
        }
        break;
    case WM_CLOSE: {
        bool saved = false;
        EventBoundary([&] {
            FormClose();
            saved = true;
        });
        if (saved) {
            // A saved index still being read is given up: nothing half-read stays.
            preload_->Stop();
            if (SearchRunning()) {
                // The running search keeps using the window until it returns; the user sees the
                // window go at once. Background work stops now; what was followed is saved once
                // the search has returned.
                live_->StopBackgroundWork();
                closeDeferred_ = true;
                ShowWindow(hwnd_, SW_HIDE);
            } else {
                EventBoundary([this] { live_->Close(*view_, state_); });
                DestroyWindow(hwnd_);
            }
        }
        return 0;
    }
    case kDeferredClose:
        EventBoundary([this] { live_->Close(*view_, state_); });
        DestroyWindow(hwnd_);
        return 0;
    case kIndexRebuilt:
        EventBoundary([this] { live_->BuildFinished(*view_, state_); });
        return 0;
    case kIndexPreloaded:
        EventBoundary([this] { SettlePreload(*view_, state_, *preload_); });
        return 0;
    case kFoldersChanged:
        EventBoundary([this] { live_->FoldersChanged(*view_, state_); });
        return 0;
    case WM_TIMER:
        if (wp == kFollowTimer) {
            EventBoundary([this] { live_->Poll(*view_, state_); });
            return 0;
        }
        break;
    case WM_DEVICECHANGE:
        OnDeviceChange(wp, lp);
        return TRUE;
    case WM_DESTROY:
        KillTimer(hwnd_, kFollowTimer);
        UnregisterWatchHandle();
        if (quitOnDestroy_) PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT TForm1::OnNotify(const NMHDR& hdr, LPARAM lp) {
    if (hdr.hwndFrom == ListView1) {
        switch (hdr.code) {
        case LVN_GETDISPINFOW:
            rows_.OnGetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(lp));
            return 0;
        case LVN_ODFINDITEMW:
            return -1; // no type-ahead search over the rows
        case NM_CLICK:
            EventBoundary([this] { ListView1Click(); });
            return 0;
        case NM_DBLCLK:
            EventBoundary([this] { ListView1DblClick(); });
            return 0;
        case LVN_KEYDOWN: {
            const auto& key = *reinterpret_cast<const NMLVKEYDOWN*>(lp);
            if (key.wVKey == 'C' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0)
                EventBoundary([this] { N3Click(); });
            return 0;
        }
        case NM_RCLICK: {
            POINT at;
            GetCursorPos(&at);
            OpenPopupMenu(at);
            return 1; // handled: no WM_CONTEXTMENU of its own
        }
        }
    } else if (hdr.hwndFrom == StatusBar1 && hdr.code == NM_CLICK) {
        EventBoundary([this] { StatusBar1Click(); });
        return 0;
    }
    return DefWindowProcW(hwnd_, WM_NOTIFY, hdr.idFrom, lp);
}

LRESULT CALLBACK TForm1::Edit1Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                   DWORD_PTR data) {
    auto* form = reinterpret_cast<TForm1*>(data);
    switch (msg) {
    case WM_GETDLGCODE: {
        // Without this the dialog navigation of the UI loop turns Enter into IDOK and the search
        // box never sees the key.
        LRESULT code = DefSubclassProc(hwnd, msg, wp, lp);
        const MSG* pending = reinterpret_cast<const MSG*>(lp);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN: {
        // Down goes on from the box into the rows, as in a list below a search field.
        if (wp == VK_DOWN && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
            form->FocusFirstRow())
            return 0;
        const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
        try {
            form->EventBoundary([&] { form->Edit1KeyDown(std::uint16_t(wp)); });
        } catch (...) {
            ReportCurrentException(GetParent(hwnd));
        }
        return result;
    }
    case WM_SYSKEYDOWN:
        // Alt+Enter runs the search like Enter; left to the system it would only beep.
        if (wp == VK_RETURN) {
            try {
                form->EventBoundary([&] { form->Edit1KeyDown(std::uint16_t(wp)); });
            } catch (...) {
                ReportCurrentException(GetParent(hwnd));
            }
            return 0;
        }
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        // The Enter key runs the search; its character would only make the edit box beep.
        if (wp == L'\r' || wp == L'\n') return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, Edit1Proc, 1);
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TForm1::ListView1Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                       DWORD_PTR data) {
    auto* form = reinterpret_cast<TForm1*>(data);
    switch (msg) {
    case WM_MOUSEMOVE:
        form->TrackRowTip(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        MSG relayed{hwnd, msg, wp, lp, 0, {}};
        if (form->rowTip_) SendMessageW(form->rowTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        break;
    }
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
    case WM_KEYDOWN:
    case WM_MOUSELEAVE:
        // The rows move under the mouse, or the user has turned to the keyboard.
        form->HideRowTip();
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, ListView1Proc, 1);
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK TForm1::StatusBar1Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                        DWORD_PTR) {
    switch (msg) {
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, StatusBar1Proc, 1);
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// --- the UI loop's steps --------------------------------------------------------------------------

void DispatchUiMessage(MSG& msg) {
    HWND main = Form1 ? Form1->Handle() : nullptr;
    if (main && IsDialogMessageW(main, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void ProcessPendingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return;
        }
        DispatchUiMessage(msg);
    }
}
