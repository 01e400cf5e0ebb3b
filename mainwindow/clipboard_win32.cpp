/*
 * Copies the text into movable global memory and offers it to the clipboard, freeing the block
 * itself on each path where the system did not take it.
 */
#include "mainwindow/clipboard_win32.h"

#include <cstring>

bool PutTextOnClipboard(HWND owner, const std::u16string& text) {
    // Counts the terminating null that CF_UNICODETEXT needs: "ab" takes 6 bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);

    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    // Once SetClipboardData has taken the memory it is the system's to free.
    const bool put = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!put) GlobalFree(memory);
    CloseClipboard();
    return put;
}
