// The program: from the system's first call to the exit code.
#include "mainwindow/application_win32.h"

#include "mainwindow/app_error.h"
#include "mainwindow/error_display_win32.h"
#include "mainwindow/search_command.h"

#include <objbase.h>

int RunMessageLoop() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return int(msg.wParam);
        if (got == -1) return 1;
        DispatchUiMessage(msg);
    }
}

int RunApplication(HINSTANCE instance, const TForm1::Options& options,
                   const std::function<void(TForm1&)>& started) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                                        ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    // Windows Imaging Component, which decodes the banner, is COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    int exitCode = 0;
    {
        std::unique_ptr<TForm1> form;
        try {
            form = TForm1::Create(instance, options);
        } catch (const AppError& e) {
            ShowErrorMessage(nullptr, e.message());
            exitCode = 1;
        }
        if (form) {
            form->Show();
            if (started) started(*form);
            RunMessageLoop();
        }
        // The window (and with it the index, the results and the icon cache) goes here, after the loop has ended.
    }

    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
