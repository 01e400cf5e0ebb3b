// Text put on the clipboard for other programs. Windows-only header.
#pragma once

#include <windows.h>

#include <string>

// Replaces what the clipboard holds with `text` as Unicode text (CF_UNICODETEXT), `owner` owning
// it. False when the clipboard could not be opened (another program holds it) or would not take
// the text; the clipboard is then left as that failure left it.
bool PutTextOnClipboard(HWND owner, const std::u16string& text);
