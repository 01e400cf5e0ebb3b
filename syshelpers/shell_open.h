// Opening a file, a folder or a web address with its default handler.
#pragma once

#include <string>

// The working folder the shell is given for `target`: the target up to and including its last
// "\" or ":", whichever comes later; empty when it has neither ("D:\docs\a.txt" -> "D:\docs\",
// "D:\docs\" -> "D:\docs\", "https://host/x" -> "https:").
std::u16string ShellWorkingFolder(std::u16string_view target);

// The way a request to open goes. What is opened must never inherit administrator rights from
// this program: when it runs elevated, or its elevation cannot be read, the request goes to the
// desktop shell's own process, which runs as the user who is logged on; when there is no desktop
// shell to take it (Explorer not running or restarting, a replaced shell, a COM error, another
// user's desktop), nothing is opened, since whatever this process opened would run elevated.
enum class OpenRoute {
    Direct,       // not elevated: ShellExecuteW from this process
    DesktopShell, // elevated or unknown: through the desktop shell, whatever its answer
    Refused,      // elevated or unknown, and no desktop shell took the request: nothing opened
};

struct OpenOutcome {
    bool accepted; // the shell (or the desktop shell) took the request; never when Refused
    OpenRoute route;
};

// Asks the shell to run the default action of `target` with `parameters` (possibly empty), in the
// target's working folder, owned by the calling thread's active window, by the route above. A
// desktop shell that refuses the request, or is not there, is never bypassed: the request then
// fails. Nothing is shown by this function.
OpenOutcome ShellOpenRouted(const std::u16string& target, const std::u16string& parameters);

// ShellOpenRouted's answer alone: true when the shell accepted the request; false otherwise (no
// such target, no association, access denied).
bool ShellOpen(const std::u16string& target, const std::u16string& parameters);
