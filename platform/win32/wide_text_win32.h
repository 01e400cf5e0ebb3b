// UTF-16 text for the wide-character calls. A wchar_t is a UTF-16 code unit on Windows, so text
// passes between the two types in place, never copied unit by unit. Windows-only header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows wchar_t is one UTF-16 code unit");

namespace platform {

// The text, terminated, for a call that takes a string (never null, even for an empty text).
inline const wchar_t* W(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
// The units alone, for a call that takes a pointer and a length.
inline const wchar_t* W(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}
// A buffer of units for a call to fill in.
inline wchar_t* W(char16_t* units) {
    return reinterpret_cast<wchar_t*>(units);
}
inline const wchar_t* W(const char16_t* units) {
    return reinterpret_cast<const wchar_t*>(units);
}

// Text that a call gave back: terminated, or its first `units` units.
inline std::u16string U(const wchar_t* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}
inline std::u16string U(const wchar_t* text, std::size_t units) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), units);
}

} // namespace platform
