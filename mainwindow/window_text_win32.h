// The text of a window. Windows-only header.
#pragma once

#include <windows.h>

#include <string>

// The window's text as UTF-16, as the search command and the settings want it; empty when it
// has none.
std::u16string WindowText(HWND hwnd);
