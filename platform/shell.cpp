#include "platform/shell.h"

#include "platform/shell_calls.h"

#include <utility>

namespace platform {

namespace {
ShellExecutor& installed() {
    static ShellExecutor executor;
    return executor;
}
} // namespace

std::intptr_t ShellExecuteDefault(const ShellRequest& request) {
    if (installed()) return installed()(request);
    return sys::ShellExecuteDefault(request);
}

ShellExecutor SetShellExecuteForTests(ShellExecutor executor) {
    return std::exchange(installed(), std::move(executor));
}

} // namespace platform
