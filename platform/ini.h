// INI files as the Windows private-profile functions read and write them.
//
// The Windows build calls GetPrivateProfileStringW / WritePrivateProfileStringW; the native build
// has a stand-in with the same rules for what our settings use: sections and keys match without
// regard to ASCII case, spaces around keys and values are not part of them, one pair of quotes
// around a value is dropped on reading, and writing a key replaces that key's line (or adds it at
// the end of its section, or adds the section at the end of the file) and keeps every other line.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The value of `key` in `section` of the file at `path`; `fallback` when the file, the section or
// the key is missing. Never fails.
std::u16string ReadIniString(const std::u16string& path, const std::u16string& section,
                             const std::u16string& key, const std::u16string& fallback);

// Writes key=value into `section`, creating the file and the section when missing. Returns false
// when the file cannot be written; the file is then as it was.
bool TryWriteIniString(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key, const std::u16string& value);

struct IniCalls {
    std::function<std::u16string(const std::u16string& path, const std::u16string& section,
                                 const std::u16string& key, const std::u16string& fallback)>
        read;
    std::function<bool(const std::u16string& path, const std::u16string& section,
                       const std::u16string& key, const std::u16string& value)>
        write;
};

// Answers the two calls from `calls` instead of the system; an empty member goes back to the
// system's. Returns the calls installed before.
IniCalls SetIniCallsForTests(IniCalls calls);

} // namespace platform
