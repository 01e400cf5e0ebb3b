// The calling thread's scheduling for work the user is not waiting for.
#pragma once

namespace platform {

// From now until EndBackgroundWork the calling thread runs at background priority (lower CPU,
// disk and memory priority), so that long work on it does not slow the machine.
void BeginBackgroundWork();
void EndBackgroundWork();
// Whether the calling thread is between the two: threads it starts for the same work follow it.
bool InBackgroundWork();

} // namespace platform
