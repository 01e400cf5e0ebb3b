// Opening a file, a folder or a web address with its default handler.
#pragma once

#include <string>

// The working folder the shell is given for `target`: the target up to and including its last
// "\" or ":", whichever comes later; empty when it has neither ("D:\docs\a.txt" -> "D:\docs\",
// "D:\docs\" -> "D:\docs\", "https://host/x" -> "https:").
std::u16string ShellWorkingFolder(std::u16string_view target);

// The way a request to open goes. What is opened must not inherit administrator rights from this
// program: when it runs elevated, the request goes to the desktop shell's own process, which runs
// as the user who is logged on. Only when there is no desktop shell to ask (a bare session, a
// replaced shell) does an elevated program open directly, and then what it opens is elevated too.
enum class OpenRoute {
    Direct,                    // not elevated: ShellExecuteW from this process
    DesktopShell,              // elevated: through the desktop shell, whatever its answer
    DirectWithoutDesktopShell, // elevated, and no desktop shell: ShellExecuteW from this process
};

struct OpenOutcome {
    bool accepted; // the shell (or the desktop shell) took the request
    OpenRoute route;
};

// Asks the shell to run the default action of `target` with `parameters` (possibly empty), in the
// target's working folder, owned by the calling thread's active window, by the route above. A
// desktop shell that refuses the request is not bypassed: the request then fails. Nothing is
// shown by this function.
OpenOutcome ShellOpenRouted(const std::u16string& target, const std::u16string& parameters);

// ShellOpenRouted's answer alone: true when the shell accepted the request; false otherwise (no
// such target, no association, access denied).
bool ShellOpen(const std::u16string& target, const std::u16string& parameters);
