// A POSIX build has no shell associations: nothing is opened, and every request says so.
#include "platform/shell_calls.h"

namespace platform::sys {

std::intptr_t ShellExecuteDefault(const ShellRequest&) { return kShellNoAssociation; }

} // namespace platform::sys
