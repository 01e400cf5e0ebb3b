// The program's entry and its UI loop. Windows-only header.
#pragma once

#include "mainwindow/unit1_win32.h"

#include <functional>

// The UI loop: takes and dispatches messages until WM_QUIT; returns its exit code.
int RunMessageLoop();

// The program: common controls and COM set up, Form1 created and shown, the UI loop run until the
// window has been closed; the index and the results go with the window. Returns the exit code, 0.
// `started`, when given, runs once the window is shown and before the loop (tests drive the window
// from there).
int RunApplication(HINSTANCE instance, const TForm1::Options& options = {},
                   const std::function<void(TForm1&)>& started = {});
