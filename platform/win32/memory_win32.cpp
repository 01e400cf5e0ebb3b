// Pages for fresh memory on Windows: a write to each page, which commits it.
#include "platform/memory_calls.h"

namespace platform::sys {

void BackWithPages(void* data, std::size_t bytes) {
    constexpr std::size_t kPage = 4096; // the page size of every Windows on x86 and x64
    volatile unsigned char* at = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; i += kPage)
        at[i] = 0;
    at[bytes - 1] = 0;
}

} // namespace platform::sys
