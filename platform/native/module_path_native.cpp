// The executable's path on Linux, in the Windows form the native file calls take.
#include "platform/module_path_calls.h"

#include "platform/native/host_path_native.h"

#include <unistd.h>

#include <string>

namespace platform::sys {

std::u16string ModuleFileName() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || std::size_t(n) >= sizeof buffer) return {};
    return WindowsPathOfHost(std::string_view(buffer, std::size_t(n)));
}

} // namespace platform::sys
