/*
 * Routes shell requests and elevation queries to a function a test has installed, or to the
 * platform's sys call while that slot is empty. The three slots are separate and shared by all
 * threads without a lock, so install before other threads make requests.
 */
#include "platform/shell.h"

#include "platform/shell_calls.h"

#include <utility>

namespace platform {

namespace {
// Built on first use, so a request made while other files' statics are still being set up finds an
// empty executor.
ShellExecutor& installed() {
    static ShellExecutor executor;
    return executor;
}
DesktopShellExecutor& installedDesktop() {
    static DesktopShellExecutor executor;
    return executor;
}
ElevationQuery& installedElevation() {
    static ElevationQuery query;
    return query;
}
} // namespace

std::intptr_t ShellExecuteDefault(const ShellRequest& request) {
    if (installed()) return installed()(request);
    return sys::ShellExecuteDefault(request);
}

ShellExecutor SetShellExecuteForTests(ShellExecutor executor) {
    return std::exchange(installed(), std::move(executor));
}

Elevation ProcessElevation() {
    if (installedElevation()) return installedElevation()();
    return sys::ProcessElevation();
}

std::optional<std::intptr_t> ShellExecuteInDesktop(const ShellRequest& request) {
    if (installedDesktop()) return installedDesktop()(request);
    return sys::ShellExecuteInDesktop(request);
}

DesktopShellExecutor SetDesktopShellForTests(DesktopShellExecutor executor) {
    return std::exchange(installedDesktop(), std::move(executor));
}

ElevationQuery SetElevationForTests(ElevationQuery query) {
    return std::exchange(installedElevation(), std::move(query));
}

} // namespace platform
