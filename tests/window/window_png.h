// The window as the screen shows it, frame included, saved as a PNG for a person to look at.
#pragma once

#include <windows.h>

#include <string>

namespace windowtest {

// Saves the window's picture at `path` (Windows Imaging Component); `distinctColours` says how
// many colours it has, so that a blank capture can be told. False when it could not be saved.
bool SaveWindowPng(HWND hwnd, const std::wstring& path, int& distinctColours);

} // namespace windowtest
