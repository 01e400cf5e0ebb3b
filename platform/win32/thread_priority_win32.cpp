#include "platform/thread_priority.h"

#include <windows.h>

namespace platform {

namespace {
thread_local bool inBackground = false;
}

void BeginBackgroundWork() {
    // Fails only for a thread that is in this mode already: nothing to do then.
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
    inBackground = true;
}

void EndBackgroundWork() {
    SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END);
    inBackground = false;
}

bool InBackgroundWork() { return inBackground; }

} // namespace platform
