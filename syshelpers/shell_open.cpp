#include "syshelpers/shell_open.h"

#include "platform/shell.h"

std::u16string ShellWorkingFolder(std::u16string_view target) {
    const std::size_t last = target.find_last_of(u"\\:");
    if (last == std::u16string_view::npos) return {};
    return std::u16string(target.substr(0, last + 1));
}

bool ShellOpen(const std::u16string& target, const std::u16string& parameters) {
    const platform::ShellRequest request{target, parameters, ShellWorkingFolder(target)};
    return platform::ShellExecuteDefault(request) > platform::kShellExecuteMaxError;
}
