// ShellExecuteW on Windows.
#include "platform/shell_calls.h"

#include <windows.h>

#include <shellapi.h>

namespace platform::sys {

namespace {
const wchar_t* Wide(const std::u16string& text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.c_str()); // never null, even for an empty text
}
} // namespace

std::intptr_t ShellExecuteDefault(const ShellRequest& request) {
    HINSTANCE result = ShellExecuteW(GetActiveWindow(), nullptr, Wide(request.target),
                                     Wide(request.parameters), Wide(request.folder), SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result);
}

} // namespace platform::sys
