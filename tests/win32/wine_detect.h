// Whether the tests run under Wine, where some system answers are known to differ from Windows.
#pragma once

#include <windows.h>

inline bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
