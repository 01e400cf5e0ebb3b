// A POSIX build has no shell associations and no desktop shell: nothing is opened, and every
// request says so. The superuser stands for an elevated process.
#include "platform/shell_calls.h"

#include <unistd.h>

namespace platform::sys {

std::intptr_t ShellExecuteDefault(const ShellRequest&) { return kShellNoAssociation; }

Elevation ProcessElevation() { return ::geteuid() == 0 ? Elevation::Yes : Elevation::No; }

std::optional<std::intptr_t> ShellExecuteInDesktop(const ShellRequest&) { return std::nullopt; }

} // namespace platform::sys
