#include "mainwindow/error_display_win32.h"

#include "mainwindow/app_error.h"
#include "mainwindow/error_display.h"
#include "platform/module_path.h"
#include "platform/text.h"
#include "platform/win32/wide_text_win32.h"

#include <new>

namespace {

// Which exception is in flight, as the text the user sees.
std::u16string CurrentExceptionMessage() {
    try {
        throw;
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return u"Out of memory";
    } catch (const std::exception& e) {
        return platform::FromUtf8(e.what());
    } catch (...) {
        return u"Unknown error";
    }
}

} // namespace

void ShowErrorMessage(HWND owner, const std::u16string& message) {
    const std::u16string text = ErrorDisplayText(message);
    const std::u16string title = ApplicationTitle(platform::ModuleFileName());
    MessageBoxW(owner, platform::W(text), platform::W(title), MB_ICONERROR | MB_OK);
}

void ReportCurrentException(HWND owner) noexcept {
    try {
        ShowErrorMessage(owner, CurrentExceptionMessage());
    } catch (...) {
        // Not even the message could be built (out of memory): nothing more can be shown.
    }
}
