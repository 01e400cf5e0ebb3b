// The per-platform code page calls behind platform/codepage.h.
#pragma once

#include "platform/codepage.h"

namespace platform::sys {

std::uint32_t GetAnsiCodePage();
std::size_t WideToMultiByte(std::uint32_t codePage, const char16_t* text, std::size_t units,
                            char* out, std::size_t capacity);
std::size_t MultiByteToWide(std::uint32_t codePage, const char* bytes, std::size_t count,
                            char16_t* out, std::size_t capacity);

} // namespace platform::sys
