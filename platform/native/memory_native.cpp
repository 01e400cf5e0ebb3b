// Pages for fresh memory on Linux.
#include "platform/memory_calls.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older C libraries lack the name
#endif

namespace platform::sys {

namespace {

void writeEachPage(volatile unsigned char* at, std::size_t bytes, std::size_t page) {
    for (std::size_t i = 0; i < bytes; i += page)
        at[i] = 0;
    at[bytes - 1] = 0;
}

} // namespace

void BackWithPages(void* data, std::size_t bytes) {
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(page - 1);
    // The whole pages inside in one call; the pages at either end may be shared with memory that
    // others write, and are left to their first write.
    if (first < last &&
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
    writeEachPage(static_cast<volatile unsigned char*>(data), bytes, page);
}

} // namespace platform::sys
