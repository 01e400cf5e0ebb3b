#include "platform/thread_priority.h"

namespace platform {

// The native build runs the tests: their threads keep the priority they have, and only the mode
// is remembered.
namespace {
thread_local bool inBackground = false;
}

void BeginBackgroundWork() { inBackground = true; }
void EndBackgroundWork() { inBackground = false; }
bool InBackgroundWork() { return inBackground; }

} // namespace platform
