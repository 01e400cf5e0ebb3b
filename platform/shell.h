// Opening a file, a folder or a web address with its default handler: ShellExecuteW with the
// active window of the calling thread as owner, no verb (the default action) and SW_SHOWNORMAL.
//
// The native build opens nothing: every request answers SE_ERR_NOASSOC. Tests see and answer the
// requests themselves through SetShellExecuteForTests, in both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// What ShellExecuteW returns at or below this value is an error code.
inline constexpr std::intptr_t kShellExecuteMaxError = 32;
inline constexpr std::intptr_t kShellFileNotFound = 2;
inline constexpr std::intptr_t kShellNoAssociation = 31; // SE_ERR_NOASSOC

struct ShellRequest {
    std::u16string target;
    std::u16string parameters; // passed as a string even when empty, never as a null pointer
    std::u16string folder;     // the working folder; likewise
};

// ShellExecuteW's result for the request, as a number.
std::intptr_t ShellExecuteDefault(const ShellRequest& request);

using ShellExecutor = std::function<std::intptr_t(const ShellRequest&)>;
// Hands every request to `executor` instead of the system; an empty executor restores the system.
// Returns the executor installed before.
ShellExecutor SetShellExecuteForTests(ShellExecutor executor);

} // namespace platform
