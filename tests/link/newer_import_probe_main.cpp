// A program that imports a Windows 10 function outright, the way the import check must refuse.
#include <windows.h>

int main() {
    return GetDpiForWindow(GetDesktopWindow()) == 0 ? 1 : 0;
}
