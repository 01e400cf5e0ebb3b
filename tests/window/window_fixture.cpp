/*
 * Gives the window tests a temporary folder that passes for the executable's folder, opens the
 * real form over it, and drives and reads it with window messages on the test's own thread. A test
 * calls Open after SetUp and before any helper that reads or drives the form, since those go
 * through form_. Two aids work while that thread is busy inside other code: Driver runs queued
 * steps from its window procedure, and MessageBoxAnswerer closes boxes from a timer callback. Both
 * depend on somebody dispatching this thread's messages, be it Pump or a box's own modal loop.
 */
#include "window_fixture.h"

#include "mainwindow/search_command.h"
#include "platform/ini.h"
#include "platform/module_path.h"
#include "platform/volume_device.h"

#include <fstream>
#include <sstream>

namespace windowtest {

std::wstring g_screenshotFolder;

std::u16string WinPath(const std::filesystem::path& p) {
    std::u16string s = p.u16string();
    for (char16_t& c : s)
        if (c == u'/') c = u'\\';
    return s;
}

std::u16string Text(HWND hwnd) {
    return WindowText(hwnd);
}

void SetText(HWND hwnd, const std::u16string& text) {
    SetWindowTextW(hwnd, platform::W(text));
}

bool IsChecked(HWND button) {
    // Only BST_CHECKED counts; a three-state button in the indeterminate state reads as false.
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetCheck(HWND button, bool checked) {
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// --- Driver --------------------------------------------------------------------------------------

namespace {
constexpr UINT kRunStep = WM_APP + 7;
}

Driver::Driver() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QlxqTestDriver";
    RegisterClassW(&wc); // fails harmlessly when already registered
    // A message-only window is never shown but still receives posted messages. `this` travels in
    // the creation parameters, where Proc picks it up.
    hwnd_ = CreateWindowExW(0, L"QlxqTestDriver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), this);
}

Driver::~Driver() {
    if (hwnd_) DestroyWindow(hwnd_);
}

void Driver::Post(std::function<void()> step) {
    // The message carries the step's index, so the third Post sends 2. Steps are not removed after
    // running, which keeps the indexes of messages still queued valid.
    steps_.push_back(std::move(step));
    PostMessageW(hwnd_, kRunStep, steps_.size() - 1, 0);
}

LRESULT CALLBACK Driver::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE has stored the pointer; these fall through
    // to DefWindowProcW.
    auto* self = reinterpret_cast<Driver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == kRunStep && self && wp < self->steps_.size()) {
        // Counted before the call, so a step that reads ran() already finds itself included.
        ++self->ran_;
        self->steps_[wp]();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// --- MessageBoxAnswerer --------------------------------------------------------------------------

namespace {
// Kept at file level because a timer callback gets no pointer to the answerer; the next answerer's
// constructor empties it.
std::vector<MessageBoxAnswerer::Seen> g_seen;
UINT_PTR g_timer = 0;

BOOL CALLBACK AnswerOne(HWND hwnd, LPARAM) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    // #32770 is the system's dialog class, which message boxes use. Returning TRUE moves the
    // enumeration on to the thread's next window.
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
    MessageBoxAnswerer::Seen seen;
    seen.caption = WindowText(hwnd);
    // The message box's text is the static control 0xFFFF; its icon the static control 20
    // (0x440 in Wine's own template).
    seen.text = WindowText(GetDlgItem(hwnd, 0xFFFF));
    HWND icon = GetDlgItem(hwnd, 20);
    if (!icon) icon = GetDlgItem(hwnd, 0x440);
    seen.errorIcon = icon && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
    g_seen.push_back(seen);
    // Posted, not sent, so that the box closes from its own message loop after this enumeration
    // has returned.
    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), AnswerOne, 0);
}
} // namespace

MessageBoxAnswerer::MessageBoxAnswerer() {
    g_seen.clear();
    // With no window given, SetTimer ignores the id passed and returns a new one, which KillTimer
    // needs later. Any loop on this thread dispatches the timer, so it fires even while the test
    // is blocked inside MessageBoxW.
    g_timer = SetTimer(nullptr, 0, 100, OnTimer);
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    KillTimer(nullptr, g_timer);
}

const std::vector<MessageBoxAnswerer::Seen>& MessageBoxAnswerer::seen() const {
    return g_seen;
}

// --- WindowTest ----------------------------------------------------------------------------------

void WindowTest::SetUp() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterized tests have slashes in their names, which would nest folders:
    // "Sizes/WindowTest" and "Opens/0" give "Sizes-WindowTest-Opens-0".
    for (char& c : name)
        if (c == '/') c = '-';
    folder_ = std::filesystem::temp_directory_path() / ("qlxq-window-" + name);
    // Clears what an interrupted earlier run of the same test may have left.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The program looks for set.ini and its index files beside its executable: here.
    platform::SetModuleFileNameForTests(WinPath(folder_ / "qlxq.exe"));
}

void WindowTest::TearDown() {
    // The form goes first, while the module path and the folder it was opened over are still in
    // place.
    form_.reset();
    // A closed window leaves its WM_QUIT behind; it must not end a later test's message box.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) DispatchMessageW(&msg);
    }
    platform::SetModuleFileNameForTests(u"");
    platform::SetVolumeOpenerForTests({});
    // With an error code, remove_all reports a file that is still held open without throwing out
    // of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void WindowTest::Open(const std::u16string& drives, bool follow) {
    TForm1::Options options;
    // Captures the letters by value, because the function is stored in the options and `drives`
    // may refer to a temporary.
    options.fixedDriveLetters = [drives] { return drives; };
    form_ = TForm1::Create(GetModuleHandleW(nullptr), options);
    form_->FollowIndex(follow);
    form_->Show();
    Pump();
}

bool WindowTest::Close() {
    // Sent, so the close is handled before Pump runs. The form object outlives its window, which
    // lets Destroyed() be asked afterwards.
    SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    Pump();
    return form_->Destroyed();
}

void WindowTest::WriteFile(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps "\n" from becoming "\r\n"; the temporary stream closes the file at the end
    // of the statement.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
}

std::string WindowTest::ReadFile(const std::string& name) const {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::u16string WindowTest::Setting(const std::u16string& key) const {
    // The default tells an absent key from one stored empty.
    return platform::ReadIniString(SettingsFile(), u"set", key, u"<missing>");
}

std::u16string WindowTest::Panel(int panel) const {
    const LRESULT length = SendMessageW(form_->StatusBar1, SB_GETTEXTLENGTHW, panel, 0);
    // The low word is the length without the terminator: a text of 5 characters gets a buffer of
    // 6.
    std::vector<wchar_t> buffer(LOWORD(length) + 1);
    SendMessageW(form_->StatusBar1, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(buffer.data()));
    return platform::U(buffer.data());
}

std::vector<std::u16string> WindowTest::Rows() const {
    std::vector<std::u16string> rows;
    const int count = int(SendMessageW(form_->ListView1, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[512] = {};
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = buffer;
        // Reads the first column only; longer texts are cut to 511 characters and the terminator.
        item.cchTextMax = 512;
        SendMessageW(form_->ListView1, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        rows.push_back(platform::U(buffer));
    }
    return rows;
}

std::vector<std::u16string> WindowTest::DriveEntries() const {
    std::vector<std::u16string> entries;
    const int count = int(SendMessageW(form_->ComboBox1, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[64] = {};
        SendMessageW(form_->ComboBox1, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
        entries.push_back(platform::U(buffer));
    }
    return entries;
}

void WindowTest::ClickSearch() {
    SendMessageW(form_->Button4, BM_CLICK, 0, 0);
    Pump();
}

void WindowTest::PressEnterInEdit() {
    SetFocus(form_->Edit1);
    // Posted, because dialog navigation sees only messages taken from the queue. The low word is a
    // repeat count of 1 and 0x1C is Return's scan code; the key-up adds the two top bits, for a
    // key that was down and is being released.
    PostMessageW(form_->Edit1, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(form_->Edit1, WM_KEYUP, VK_RETURN, 0xC01C0001);
    Pump();
}

void WindowTest::Pump() {
    ProcessPendingMessages();
}

} // namespace windowtest
