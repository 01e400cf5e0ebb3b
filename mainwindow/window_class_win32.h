// The window classes of our own (the main window's, the banner's). Windows-only header.
#pragma once

#include <windows.h>

// Registers `wc` for its module unless a class of that name is registered there already (a
// second window, or a test that creates the window again). False when it cannot be registered;
// GetLastError tells why.
bool RegisterWindowClassOnce(const WNDCLASSEXW& wc);
