/*
 * Reads the DPI from the screen's device context, or for a window through a user32 function found
 * at run time, with 96 as the last resort.
 */
#include "mainwindow/dpi_win32.h"

UINT SystemDpi() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

UINT WindowDpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up on the first call only; a null result is kept too.
    static const auto getDpiForWindow = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                            reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")))
                      : nullptr;
    }();
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(hwnd); dpi != 0) return dpi;
    return SystemDpi();
}
