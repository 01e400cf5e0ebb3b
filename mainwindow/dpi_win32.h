// The DPI a window is drawn at. Windows 7 and 8.1 have no per-window DPI call, so it is looked up
// when the program runs, never imported: an import the system lacks stops the program before it
// starts. Windows-only header.
#pragma once

#include <windows.h>

// The screen's DPI at the moment (the system DPI); 96 when it cannot be read.
UINT SystemDpi();

// GetDpiForWindow where the system has it (Windows 10 1607 on), else SystemDpi(); SystemDpi() too
// when the call gives 0 (no such window).
UINT WindowDpi(HWND hwnd);
