// Code pages on Windows: the system's own conversions.
#include "platform/codepage_calls.h"

#include <climits>
#include "platform/win32/wide_text_win32.h"

#include <windows.h>

namespace platform::sys {

std::uint32_t GetAnsiCodePage() {
    return GetACP();
}

std::size_t WideToMultiByte(std::uint32_t codePage, const char16_t* text, std::size_t units,
                            char* out, std::size_t capacity) {
    // The system call takes int lengths, where -1 means null-terminated text, so larger counts are
    // refused before the casts.
    if (units > INT_MAX || capacity > INT_MAX) return 0;
    // With flags of 0, characters the code page lacks are replaced and the call still succeeds. A
    // capacity of 0 asks for the size needed.
    int n = WideCharToMultiByte(codePage, 0, W(text), int(units),
                                out, int(capacity), nullptr, nullptr);
    return n > 0 ? std::size_t(n) : 0;
}

std::size_t MultiByteToWide(std::uint32_t codePage, const char* bytes, std::size_t count,
                            char16_t* out, std::size_t capacity) {
    if (count > INT_MAX || capacity > INT_MAX) return 0;
    int n = MultiByteToWideChar(codePage, 0, bytes, int(count), W(out),
                                int(capacity));
    // A failed call and empty input both come back as 0.
    return n > 0 ? std::size_t(n) : 0;
}

} // namespace platform::sys
