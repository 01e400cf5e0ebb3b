// Text conversions for every layer: UTF-16 to and from UTF-8, and numbers as UTF-16 text.
//
// The one rule for unpaired surrogates: a UTF-16 code unit from D800 to DFFF that is not half of a
// high-low pair becomes U+FFFD in UTF-8, as the system's own UTF-8 conversion does, so the UTF-8
// text is always valid. Reading UTF-8, each byte that begins no valid sequence (a stray
// continuation byte, a sequence cut short, an overlong form, an encoded surrogate, a value past
// U+10FFFF) becomes one U+FFFD, and reading goes on with the next byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ASCII text (digits, signs, letters), unit by unit.
std::u16string AsciiText(std::string_view ascii);
// n in decimal digits, with a leading "-" when it is negative.
std::u16string DecimalText(std::int64_t n);

} // namespace platform
