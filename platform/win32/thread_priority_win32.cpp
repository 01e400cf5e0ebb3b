#include "platform/thread_priority.h"

#include <windows.h>

namespace platform {

void BeginBackgroundWork() {
    // Fails only for a thread that is in this mode already: nothing to do then.
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}

void EndBackgroundWork() {
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END);
}

} // namespace platform
