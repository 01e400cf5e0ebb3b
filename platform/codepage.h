// The system's ANSI code page and the conversions to and from it, as WideCharToMultiByte and
// MultiByteToWideChar do them with no flags and no explicit default character.
//
// The Windows build calls the system; the native stand-in converts with iconv, replaces every
// character the code page lacks by "?" (outside UTF-8 each half of a surrogate pair gets its own,
// as the system does; the system may use a best-fit character instead), and reports 1252 as the
// ANSI code page unless a test sets another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// GetACP, or the code page a test has set.
std::uint32_t AnsiCodePage();
// Makes AnsiCodePage report `codePage` in both builds; 0 goes back to the system's. Returns the
// code page set before (0: the system's).
std::uint32_t SetAnsiCodePageForTests(std::uint32_t codePage);

// Converts `units` UTF-16 code units into at most `capacity` bytes of `out`; returns the number of
// bytes written, 0 for empty input and on failure (an unknown code page, or output larger than
// `capacity`: allow 4 bytes per unit).
std::size_t WideToMultiByte(std::uint32_t codePage, const char16_t* text, std::size_t units,
                            char* out, std::size_t capacity);
// Converts `bytes` bytes into at most `capacity` UTF-16 code units; returns the number written,
// 0 for empty input and on failure. An incomplete or invalid sequence becomes what the system
// makes of it (never more than one unit per byte, so `bytes` units are always enough).
std::size_t MultiByteToWide(std::uint32_t codePage, const char* bytes, std::size_t count,
                            char16_t* out, std::size_t capacity);

} // namespace platform
