// Opening a file, a folder or a web address with its default handler.
#pragma once

#include <string>

// The working folder the shell is given for `target`: the target up to and including its last
// "\" or ":", whichever comes later; empty when it has neither ("D:\docs\a.txt" -> "D:\docs\",
// "D:\docs\" -> "D:\docs\", "https://host/x" -> "https:").
std::u16string ShellWorkingFolder(std::u16string_view target);

// Asks the shell to run the default action of `target` with `parameters` (possibly empty), in the
// target's working folder, owned by the calling thread's active window. True when the shell
// accepted the request; false otherwise (no such target, no association, access denied), with
// nothing shown by this function.
bool ShellOpen(const std::u16string& target, const std::u16string& parameters);
