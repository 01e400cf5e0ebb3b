// Pictures of the window for a person to look at. Windows build only.
#pragma once

#include <windows.h>

#include <string>

namespace windowtest {

// The window as the screen shows it, frame included, saved as a PNG at `path` (Windows Imaging
// Component); `distinctColours` counts the colours seen, so that a blank capture can be told.
bool SaveWindowPng(HWND hwnd, const std::wstring& path, int& distinctColours);

} // namespace windowtest
