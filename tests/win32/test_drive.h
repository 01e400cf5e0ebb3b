// T:, the test prefix's drive of its own (scripts/wineprefix.sh links it to a folder of the
// prefix): the tests that walk a real drive make their trees there. Windows-only header.
#pragma once

#include <windows.h>

#include <string>

namespace testdrive {

inline constexpr char16_t kLetter = u'T';
inline const std::u16string kRoot = u"T:\\";

inline bool Present() {
    return GetDriveTypeW(L"T:\\") == DRIVE_FIXED;
}

// `path` in the long-path form, for the W calls.
inline std::wstring Long(const std::u16string& path) {
    return L"\\\\?\\" + std::wstring(path.begin(), path.end());
}

// Removes everything under `folder` (with a final "\"), not following links.
inline void EmptyFolder(const std::u16string& folder = kRoot) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((Long(folder) + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::u16string path = folder + std::u16string(name.begin(), name.end());
        const bool folderEntry = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (folderEntry && !link) EmptyFolder(path + u"\\");
        if (folderEntry) {
            RemoveDirectoryW(Long(path).c_str());
        } else {
            DeleteFileW(Long(path).c_str());
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// A folder, or an empty file, at `rel` under T:\. False when it could not be made.
inline bool MakeFolder(const std::u16string& rel) {
    return CreateDirectoryW(Long(kRoot + rel).c_str(), nullptr) != FALSE;
}
inline bool MakeFile(const std::u16string& rel) {
    HANDLE h = CreateFileW(Long(kRoot + rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

} // namespace testdrive
