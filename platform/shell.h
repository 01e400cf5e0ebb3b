// Opening a file, a folder or a web address with its default handler: ShellExecuteW with the
// active window of the calling thread as owner, no verb (the default action) and SW_SHOWNORMAL;
// or the same request handed to the desktop shell's own process, so that what is opened runs with
// the user's ordinary rights even when this process runs as administrator.
//
// The native build opens nothing: every request answers SE_ERR_NOASSOC, and there is no desktop
// shell. Tests see and answer the requests themselves through the Set...ForTests functions, in
// both builds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// Whether this process runs with an elevated token (as administrator, with the consent the
// system asked for), as its token says.
enum class Elevation {
    No,
    Yes,
    Unknown, // the token could not be opened or read: whoever asks must take it as Yes
};

// This process's elevation. The native stand-in: Yes for the superuser, No otherwise.
Elevation ProcessElevation();

// Hands the request to the desktop shell's process, which runs it as the user who is logged on:
// a value above kShellExecuteMaxError when the desktop shell took the request, one at or below it
// when it refused; nothing when there is no desktop shell to ask (none runs, or it cannot be
// reached). What the desktop shell then does with the request is no longer seen here.
std::optional<std::intptr_t> ShellExecuteInDesktop(const ShellRequest& request);

using DesktopShellExecutor = std::function<std::optional<std::intptr_t>(const ShellRequest&)>;
// Like SetShellExecuteForTests, for the requests handed to the desktop shell.
DesktopShellExecutor SetDesktopShellForTests(DesktopShellExecutor executor);

using ElevationQuery = std::function<Elevation()>;
// Answers ProcessElevation in place of the system; an empty query restores the system.
ElevationQuery SetElevationForTests(ElevationQuery query);

} // namespace platform
