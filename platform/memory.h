// Pages for fresh memory ahead of its use.
#pragma once

#include <cstddef>

namespace platform {

// Has the system give the newly allocated memory data[0 .. bytes) its pages now, as the first
// write to each would, so that the thread that fills it later does not stop for them. Only for
// memory the caller owns and has not written yet: what it holds afterwards is unspecified.
// Natively madvise(MADV_POPULATE_WRITE), which takes the pages without a fault for each, or a
// write to each page where the kernel lacks it; on Windows a write to each page.
void BackWithPages(void* data, std::size_t bytes);

} // namespace platform
