/*
 * Hands a target and its working folder to the shell, directly only when this process is known not
 * to be elevated, and otherwise by way of the desktop shell.
 */
#include "syshelpers/shell_open.h"

#include "platform/shell.h"

std::u16string ShellWorkingFolder(std::u16string_view target) {
    const std::size_t last = target.find_last_of(u"\\:");
    if (last == std::u16string_view::npos) return {};
    return std::u16string(target.substr(0, last + 1));
}

OpenOutcome ShellOpenRouted(const std::u16string& target, const std::u16string& parameters) {
    const platform::ShellRequest request{target, parameters, ShellWorkingFolder(target)};
    if (platform::ProcessElevation() == platform::Elevation::No)
        return {platform::ShellExecuteDefault(request) > platform::kShellExecuteMaxError, OpenRoute::Direct};
    // An empty answer means no desktop shell took the request; a present one is a
    // ShellExecute-style result, so a refusal still reports DesktopShell.
    if (const auto answer = platform::ShellExecuteInDesktop(request))
        return {*answer > platform::kShellExecuteMaxError, OpenRoute::DesktopShell};
    return {false, OpenRoute::Refused};
}

bool ShellOpen(const std::u16string& target, const std::u16string& parameters) {
    return ShellOpenRouted(target, parameters).accepted;
}
