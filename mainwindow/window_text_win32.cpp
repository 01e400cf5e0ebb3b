/*
 * Reads a window's text in two steps, first its length, then a copy that is converted.
 */
#include "mainwindow/window_text_win32.h"

#include "platform/win32/wide_text_win32.h"

#include <vector>

std::u16string WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    // One extra for the terminating null, which the limit passed below includes but the returned
    // count does not.
    std::vector<wchar_t> buffer(std::size_t(length) + 1);
    const int got = GetWindowTextW(hwnd, buffer.data(), length + 1);
    return platform::U(buffer.data(), std::size_t(got > 0 ? got : 0));
}
