// The program's entry: the window and its UI loop.
#include "mainwindow/application_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return RunApplication(instance);
}
