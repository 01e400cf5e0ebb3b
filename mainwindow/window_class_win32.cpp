/*
 * Looks the class up first, since registering a name twice in one module fails.
 */
#include "mainwindow/window_class_win32.h"

bool RegisterWindowClassOnce(const WNDCLASSEXW& wc) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(wc.hInstance, wc.lpszClassName, &existing)) return true;
    return RegisterClassExW(&wc) != 0;
}
