// Image1: the banner picture. A child window that draws the program's embedded JPEG stretched to
// its whole client area (the aspect ratio is not kept), shows the hand cursor, and tells its parent
// of a click with WM_COMMAND (STN_CLICKED, its control id). Windows-only header.
#pragma once

#include <windows.h>

// Creates the banner; the picture is decoded once, through Windows Imaging Component (COM must be
// initialised on the thread). When the resource is missing or cannot be decoded the banner is
// drawn in the window's background colour instead.
HWND CreateBanner(HWND parent, HINSTANCE instance, int id, int x, int y, int width, int height);

// The decoded picture's size, 0 x 0 when there is none (for tests).
SIZE BannerPictureSize(HWND banner);
