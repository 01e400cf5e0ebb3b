// ShellExecuteW on Windows, the token's elevation, and the desktop shell's own ShellExecute.
#include "platform/shell_calls.h"

#include "platform/win32/token_elevation_win32.h"
#include "platform/win32/wide_text_win32.h"

#include <windows.h>

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <utility>

namespace platform::sys {

std::intptr_t ShellExecuteDefault(const ShellRequest& request) {
    HINSTANCE result = ShellExecuteW(GetActiveWindow(), nullptr, W(request.target),
                                     W(request.parameters), W(request.folder), SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result);
}

Elevation ElevationOfProcess(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return Elevation::Unknown;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
    CloseHandle(token);
    if (!read || size != sizeof(elevation)) return Elevation::Unknown;
    return elevation.TokenIsElevated != 0 ? Elevation::Yes : Elevation::No;
}

Elevation ProcessElevation() {
    return ElevationOfProcess(GetCurrentProcess());
}

namespace {

// One COM interface pointer, released when it goes.
template <class T>
class ComRef {
  public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() { return &p_; }
    void** outVoid() { return reinterpret_cast<void**>(&p_); }

  private:
    T* p_ = nullptr;
};

// COM on this thread for the length of one request, unless the thread has it already.
class ComScope {
  public:
    ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool ok_;
};

class Bstr {
  public:
    explicit Bstr(const std::u16string& text) : b_(SysAllocString(W(text))) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }

  private:
    BSTR b_;
};

// The desktop's folder view reaches the shell's automation object, whose ShellExecute runs in the
// desktop's process: the desktop window's browser, its active view, the view's background object,
// and that object's application.
bool DesktopShellDispatch(ComRef<IShellDispatch2>& shell) {
    ComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.outVoid())))
        return false;
    VARIANT none;
    VariantInit(&none);
    long desktopWindow = 0;
    ComRef<IDispatch> desktop;
    // S_FALSE, with no object, when no desktop is registered.
    if (windows->FindWindowSW(&none, &none, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                              desktop.out()) != S_OK ||
        !desktop.get())
        return false;
    ComRef<IServiceProvider> services;
    if (FAILED(desktop->QueryInterface(IID_IServiceProvider, services.outVoid()))) return false;
    ComRef<IShellBrowser> browser;
    if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.outVoid())))
        return false;
    ComRef<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.out())) || !view.get()) return false;
    ComRef<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.outVoid()))) return false;
    ComRef<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.outVoid()))) return false;
    ComRef<IDispatch> application;
    if (FAILED(folderView->get_Application(application.out())) || !application.get()) return false;
    return SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell.outVoid())) && shell.get();
}

VARIANT Text(const Bstr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get(); // still owned by `text`
    return v;
}

} // namespace

std::optional<std::intptr_t> ShellExecuteInDesktop(const ShellRequest& request) {
    ComScope com;
    ComRef<IShellDispatch2> shell;
    if (!DesktopShellDispatch(shell)) return std::nullopt;
    const Bstr target(request.target), parameters(request.parameters), folder(request.folder);
    VARIANT defaultVerb;
    VariantInit(&defaultVerb);
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    const HRESULT hr =
        shell->ShellExecute(target.get(), Text(parameters), Text(folder), defaultVerb, show);
    // The desktop shell only says whether it took the request; SE_ERR_ACCESSDENIED when it did not.
    return SUCCEEDED(hr) ? std::intptr_t(kShellExecuteMaxError + 1) : std::intptr_t(5);
}

} // namespace platform::sys
