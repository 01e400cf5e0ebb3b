// The default error display, as the window shows it. Windows-only header.
#pragma once

#include <windows.h>

#include <string>

// A message box with ErrorDisplayText(message), the application's title as caption, an error
// icon and OK.
void ShowErrorMessage(HWND owner, const std::u16string& message);

// Shows the exception in flight (call it inside a catch block): an AppError's message, "Out of
// memory", a standard exception's text, or "Unknown error". Never throws.
void ReportCurrentException(HWND owner) noexcept;
