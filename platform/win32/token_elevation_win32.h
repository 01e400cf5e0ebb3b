// The elevation of any process's token, below ProcessElevation and its test seam.
#pragma once

#include "platform/shell.h"

#include <windows.h>

namespace platform::sys {

// Yes or No as the token of `process` says; Unknown when the token cannot be opened (a handle
// that is not a process, or lacks the right to query it) or its elevation cannot be read.
Elevation ElevationOfProcess(HANDLE process);

} // namespace platform::sys
