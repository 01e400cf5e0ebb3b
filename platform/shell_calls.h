// The per-platform call behind platform/shell.h.
#pragma once

#include "platform/shell.h"

namespace platform::sys {
// platform/shell.cpp calls these only while no test function is installed for the call.
std::intptr_t ShellExecuteDefault(const ShellRequest& request);
Elevation ProcessElevation();
std::optional<std::intptr_t> ShellExecuteInDesktop(const ShellRequest& request);
}
