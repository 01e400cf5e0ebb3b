// The window tests' entry. Options of our own, before GoogleTest's:
//   --screenshots=DIR  where the screenshots go (a POSIX path is taken as one on Wine's Z: drive)
//   --dpi=N            runs the tests in a child process that starts with the system DPI at N
//                      (Wine reads LogPixels once per process); the setting is put back after.
#include "window_fixture.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t* const kDpiKeys[][2] = {
    {L"Control Panel\\Desktop", L"LogPixels"},
};

struct DwordValue {
    bool present = false;
    DWORD value = 0;
};

DwordValue ReadDpi(HKEY root, const wchar_t* key, const wchar_t* name) {
    DwordValue v;
    DWORD size = sizeof(v.value);
    v.present = RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &v.value, &size) == ERROR_SUCCESS;
    return v;
}

void WriteDpi(HKEY root, const wchar_t* key, const wchar_t* name, const DwordValue& v) {
    HKEY h;
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    if (v.present) {
        RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.value), sizeof(v.value));
    } else {
        RegDeleteValueW(h, name);
    }
    RegCloseKey(h);
}

// Runs this program again with the same command line, less `drop`; returns its exit code.
int RunAgain(const std::wstring& drop) {
    std::wstring command = GetCommandLineW();
    if (auto at = drop.empty() ? std::wstring::npos : command.find(drop); at != std::wstring::npos)
        command.erase(at, drop.size());
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    DWORD exitCode = 1;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
    }
    return int(exitCode);
}

// Wine's X11 driver waits up to 2 s for a window manager to confirm that a window it manages is
// gone; the virtual display has none, so every window of these tests would cost 2 s to close.
// Windows of this program (only) are left unmanaged. The driver reads this when a process starts:
// returns true when it had to be set, so that the tests run in a fresh process.
bool SetUnmanagedWindows() {
    const wchar_t key[] = L"Software\\Wine\\AppDefaults\\window_tests.exe\\X11 Driver";
    wchar_t value[8] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"Managed", RRF_RT_REG_SZ, nullptr, value, &size) ==
            ERROR_SUCCESS &&
        std::wstring(value) == L"N")
        return false;
    HKEY h;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExW(h, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"),
                                    2 * sizeof(wchar_t)) == ERROR_SUCCESS;
    RegCloseKey(h);
    return set;
}

// Runs this program again, without --dpi, with the system DPI set to `dpi` meanwhile.
int RunAtDpi(DWORD dpi) {
    const HKEY roots[] = {HKEY_CURRENT_USER};
    std::vector<DwordValue> saved;
    for (std::size_t i = 0; i < std::size(kDpiKeys); ++i) {
        saved.push_back(ReadDpi(roots[i], kDpiKeys[i][0], kDpiKeys[i][1]));
        WriteDpi(roots[i], kDpiKeys[i][0], kDpiKeys[i][1], DwordValue{true, dpi});
    }

    const int exitCode = RunAgain(L"--dpi=" + std::to_wstring(dpi));
    for (std::size_t i = 0; i < std::size(kDpiKeys); ++i)
        WriteDpi(roots[i], kDpiKeys[i][0], kDpiKeys[i][1], saved[i]);
    return exitCode;
}

std::wstring Widen(const char* s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    if (SetUnmanagedWindows()) return RunAgain(L"");
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dpi=", 6) == 0) return RunAtDpi(DWORD(std::atoi(argv[i] + 6)));
        if (std::strncmp(argv[i], "--screenshots=", 14) == 0) {
            std::wstring folder = Widen(argv[i] + 14);
            if (!folder.empty() && folder[0] == L'/') folder = L"Z:" + folder;
            for (wchar_t& c : folder)
                if (c == L'/') c = L'\\';
            windowtest::g_screenshotFolder = folder;
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    testing::InitGoogleTest(&count, rest.data());

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                                        ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
