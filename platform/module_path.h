// The full path of the program's executable, as GetModuleFileNameW reports it for the program's
// module ("D:\Tools\qlxq.exe"). The native stand-in reports the executable's POSIX path with "\"
// for "/", which the native file calls take back.
#pragma once

#include <string>

namespace platform {

// The executable's path, or the path a test has set; empty when the system cannot tell.
std::u16string ModuleFileName();
// Makes ModuleFileName report `path` in both builds; an empty path goes back to the system's.
// Returns the path set before (empty: the system's).
std::u16string SetModuleFileNameForTests(std::u16string path);

} // namespace platform
