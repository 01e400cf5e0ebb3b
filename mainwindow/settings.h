// The window's three settings in "set.ini", section "set": the drive box's text ("p"), the index
// choice ("m") and "do not save the index" ("n"). Read once at start, written once per close.
#pragma once

#include "mainwindow/app_error.h"

#include <cstddef>
#include <string>
#include <vector>

// The settings writer's error: "Unable to write to <full path of set.ini>".
class SettingsWriteError : public AppError {
  public:
    explicit SettingsWriteError(const std::u16string& path);
};

struct Settings {
    std::u16string drive;   // "p": the drive box's text
    bool newIndex = true;   // "m": RadioButton1 "新建文件索引" selected
    bool doNotSave = false; // "n": CheckBox1 "用完即走，不保存索引" ticked
};

// The executable's folder (ending in "\" or ":") followed by "set.ini".
std::u16string SettingsPath(const std::u16string& executableFolder);

// Missing file, section or key reads as the default ("D:\", "1", "0"); "m" and "n" count as set
// only when the whole value is exactly "1". Never fails.
Settings LoadSettings(const std::u16string& path);

// Writes "p", "m" ("1" or "2") and "n" ("1" or "0") in this order, keeping every other line of the
// file. Throws SettingsWriteError at the first key that cannot be written; the keys after it are
// then not attempted.
void SaveSettings(const std::u16string& path, const Settings& settings);

// What the drive box holds after the start: one entry "X:\" per fixed-drive letter, in the order
// given, and the selected entry (or none).
//
// The stored drive survives the refill when it is exactly one of the entries: that entry is
// selected. Otherwise the second entry is selected when there are two or more, and none with one
// or none (the box's text is then empty). A stored text that names no fixed drive now (a typed
// 'e', a drive since removed) is not restored, so a search never starts on a drive the box does
// not offer unless the user types it again.
struct DriveBox {
    static constexpr std::size_t kNone = std::size_t(-1);
    std::vector<std::u16string> entries;
    std::size_t selected = kNone;
    std::u16string text() const { return selected == kNone ? u"" : entries[selected]; }
};
DriveBox FillDriveBox(const std::u16string& fixedDriveLetters, const std::u16string& storedDrive);
