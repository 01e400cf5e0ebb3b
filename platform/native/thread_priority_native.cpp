#include "platform/thread_priority.h"

namespace platform {

// The native build runs the tests; their threads keep the priority they have.
void BeginBackgroundWork() {}
void EndBackgroundWork() {}

} // namespace platform
