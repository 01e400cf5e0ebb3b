// ShellExecuteW on Windows.
#include "platform/shell_calls.h"

#include "platform/win32/wide_text_win32.h"

#include <windows.h>

#include <shellapi.h>

namespace platform::sys {

std::intptr_t ShellExecuteDefault(const ShellRequest& request) {
    HINSTANCE result = ShellExecuteW(GetActiveWindow(), nullptr, W(request.target),
                                     W(request.parameters), W(request.folder), SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result);
}

} // namespace platform::sys
