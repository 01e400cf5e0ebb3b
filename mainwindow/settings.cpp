/*
 * Reads and writes the window's settings as strings in an ini file, and turns the fixed-drive
 * letters and the stored drive into the drive box's entries and selection.
 */
#include "mainwindow/settings.h"

#include "platform/ini.h"

namespace {
const std::u16string kSection = u"set";
} // namespace

SettingsWriteError::SettingsWriteError(const std::u16string& path)
    : AppError(u"Unable to write to " + path) {}

std::u16string SettingsPath(const std::u16string& executableFolder) {
    return executableFolder + u"set.ini";
}

Settings LoadSettings(const std::u16string& path) {
    Settings s;
    s.drive = platform::ReadIniString(path, kSection, u"p", u"D:\\");
    s.newIndex = platform::ReadIniString(path, kSection, u"m", u"1") == u"1";
    s.doNotSave = platform::ReadIniString(path, kSection, u"n", u"0") == u"1";
    return s;
}

void SaveSettings(const std::u16string& path, const Settings& s) {
    const std::pair<std::u16string, std::u16string> keys[] = {
        {u"p", s.drive},
        {u"m", s.newIndex ? u"1" : u"2"},
        {u"n", s.doNotSave ? u"1" : u"0"},
    };
    // A failure midway leaves the keys before it already written; nothing is rolled back.
    for (const auto& [key, value] : keys) {
        if (!platform::TryWriteIniString(path, kSection, key, value)) throw SettingsWriteError(path);
    }
}

DriveBox FillDriveBox(const std::u16string& fixedDriveLetters, const std::u16string& storedDrive) {
    DriveBox box;
    for (char16_t letter : fixedDriveLetters) box.entries.push_back(std::u16string(1, letter) + u":\\");
    for (std::size_t i = 0; i < box.entries.size(); ++i) {
        // The match is exact, case included, so a stored "d:\" does not select "D:\".
        if (box.entries[i] == storedDrive) {
            box.selected = i;
            return box;
        }
    }
    // Letters "CDE" with "F:\" stored select index 1, "D:\"; the single letter "C" would leave
    // kNone.
    if (box.entries.size() > 1) box.selected = 1;
    return box;
}
