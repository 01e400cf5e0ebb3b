// The per-platform call behind platform/memory.h.
#pragma once

#include <cstddef>

namespace platform::sys {

void BackWithPages(void* data, std::size_t bytes);

} // namespace platform::sys
