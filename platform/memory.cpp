/*
 * Forwards non-empty ranges to the platform's call; empty ones do nothing.
 */
#include "platform/memory.h"

#include "platform/memory_calls.h"

namespace platform {

void BackWithPages(void* data, std::size_t bytes) {
    if (bytes != 0) sys::BackWithPages(data, bytes);
}

} // namespace platform
