// TForm1: the program's one window, plain Win32, every member defined in unit1_win32.cpp. Its
// controls are created from a table in tab order, laid out at 96 DPI and scaled to the system's
// DPI (the program is system-DPI aware).
//
// Every message reaches the window's code through one event boundary (EventBoundary): an
// exception that ends a handler is shown there by the default error display and never crosses
// into the system's window procedure. Windows-only header.
#pragma once

#include "mainwindow/icon_cache.h"
#include "mainwindow/index_preload.h"
#include "mainwindow/live_index.h"
#include "mainwindow/result_list_win32.h"
#include "mainwindow/search_state.h"
#include "mainwindow/search_view.h"
#include "mainwindow/win32_handles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TForm1 {
  public:
    // What the start reads from the machine, replaceable by tests.
    struct Options {
        std::function<std::u16string()> fixedDriveLetters; // GetFixedDriveLetters when empty
        IndexPreload::Loader preloadLoader;                 // LoadSavedIndex when empty
    };

    // Creates the window hidden and runs FormCreate; Show() shows it centred on the screen.
    // Throws AppError when the window cannot be created. Sets Form1.
    static std::unique_ptr<TForm1> Create(HINSTANCE instance, const Options& options = {});
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void Show();
    HWND Handle() const { return hwnd_; }
    // True once the window has been destroyed (the UI loop then ends).
    bool Destroyed() const { return hwnd_ == nullptr; }

    // The controls, in the order the window declares them.
    HWND ComboBox1 = nullptr;
    HWND Label1 = nullptr;
    HWND Edit1 = nullptr;
    HWND Label2 = nullptr;
    HWND RadioButton1 = nullptr;
    HWND RadioButton2 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND Button4 = nullptr;
    HWND Image1 = nullptr;
    HWND CheckBox1 = nullptr;
    HWND ListView1 = nullptr;
    UniqueImageList ImageList1;
    HWND CheckBox2 = nullptr;
    UniqueMenu PopupMenu1;
    static constexpr UINT N1 = 1001; // "打开文件"
    static constexpr UINT N2 = 1002; // "打开文件夹"
    static constexpr UINT N3 = 1003; // "复制完整路径"
    HWND CheckBox3 = nullptr;
    // Extension to image index in ImageList1; created by FormCreate.
    std::unique_ptr<ExtensionIconCache> IconCache;

    // The event handlers.
    void FormCreate();
    void Edit1KeyDown(std::uint16_t key);
    void Button4Click();
    void FormClose();
    void ListView1Click();
    void ListView1DblClick();
    void StatusBar1Click();
    void Image1Click();
    void N1Click();
    void N2Click();
    // "复制完整路径" and Ctrl+C in the result list: the selected row's full path on the clipboard,
    // when the row could be opened (PathToCopy); otherwise panel 1 says why.
    void N3Click();

    void savedt();
    // Adds one row at the end of the result list, for `flnm`, the newest element of the list the
    // search command has the rows show.
    void addfl(const NameView& flnm);
    // Gives row `row` the small shell icon of its caption's extension, through IconCache.
    void SetItemIcon(std::size_t row);

    // The index in memory and the results the rows show.
    SearchState& State() { return state_; }

    // The live index: the background rebuild of a loaded index and what follows it.
    LiveIndex& Live() { return *live_; }
    // Whether the index in memory is kept current after a search (a loaded index rebuilt in the
    // background, changes followed); on unless turned off. Tests of the searches themselves turn
    // it off, so that no background build changes what they look at.
    void FollowIndex(bool on) { followIndex_ = on; }

    // The saved index read since the window came up, until a search takes it.
    IndexPreload& Preload() { return *preload_; }

    // For tests: the rows as the list view shows them, and how often the popup menu has opened.
    ResultRows& Rows() { return rows_; }
    int PopupMenuOpens() const { return popupOpens_; }
    // How often the shell has been asked for an extension's icon.
    int ShellIconRequests() const { return shellIconRequests_; }
    // The DPI the layout was made for.
    UINT Dpi() const { return dpi_; }
    // The tooltip control that shows the hints.
    HWND Hints() const { return tooltip_; }
    // The tooltip that shows the full path of the row under the mouse.
    HWND RowTip() const { return rowTip_; }
    // How often the folder column's text has been built (once per row the list asks about).
    long long FolderTextsBuilt() const { return folderTextsBuilt_; }
    // The device notification registered for the watch's handle; null when none.
    HDEVNOTIFY WatchNotification() const { return watchNotification_; }

  private:
    class View;
    TForm1(HINSTANCE instance, const Options& options);

    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK Edit1Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK StatusBar1Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK ListView1Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnNotify(const NMHDR& hdr, LPARAM lp);
    void OnDeviceChange(WPARAM event, LPARAM data);
    // Keeps the device-notification registration in step with the watch's handle: the system
    // then asks this window before the watched drive is removed (DBT_DEVICEQUERYREMOVE).
    void RegisterWatchHandle();
    void UnregisterWatchHandle();
    // Runs one handler; an exception that leaves it reaches the default error display here.
    template <class F>
    void EventBoundary(F&& handler);
    void CreateControls();
    void Layout(int clientWidth, int clientHeight);
    void CreateResultColumns();
    void CreateRowTip();
    // The row under the mouse at `at` (list coordinates) gets the tip; -1 when there is none.
    void TrackRowTip(POINT at);
    void HideRowTip();
    // Enter and Esc, which the UI loop's dialog navigation turns into IDOK and IDCANCEL.
    void DialogKey(UINT id);
    // Down in the search box: the first row selected, the focus in the list.
    bool FocusFirstRow();
    int Scale(int pixels) const;
    void OpenPopupMenu(POINT screen);
    void CreateIconCache();
    // A close that arrived while a search was running takes effect once the search has returned.
    void FinishDeferredClose();
    std::u16string SettingsFile() const;

    HINSTANCE instance_;
    Options options_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    UniqueFont font_;
    HWND tooltip_ = nullptr;
    HWND rowTip_ = nullptr;
    long tipRow_ = -1;
    int listWidth_ = 0; // the list's width the folder column was last fitted to
    long long folderTextsBuilt_ = 0;
    SearchState state_;
    std::unique_ptr<View> view_;
    // Declared after the state and the view: its background work is stopped before they go.
    std::unique_ptr<LiveIndex> live_;
    std::unique_ptr<IndexPreload> preload_;
    bool followIndex_ = true;
    ResultRows rows_;
    int popupOpens_ = 0;
    int shellIconRequests_ = 0;
    bool closeDeferred_ = false;
    bool quitOnDestroy_ = true;
    HDEVNOTIFY watchNotification_ = nullptr; // registered for the watch's handle
    std::uintptr_t notifiedHandle_ = 0;      // the handle it was registered for
    bool removalAsked_ = false; // the system asked to remove the watched drive; the answer waits
};

// The one main window.
extern TForm1* Form1;

// One message of the UI: through Form1's dialog navigation first (Tab, arrow keys), else
// translated and dispatched to its window.
void DispatchUiMessage(MSG& msg);
// Lets Form1 process every pending message, the way the UI loop does. A WM_QUIT met on the way is
// left for the UI loop.
void ProcessPendingMessages();
