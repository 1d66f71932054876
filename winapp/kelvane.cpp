// The program's entry on Windows: the common controls, the main window, the message loop.

#include "winapp/main.h"
#include "winapp/registry.h"

#include <windows.h>

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    if (!TMainFM::registerClass(instance))
        return 1;

    const RegistrySettings regMain;
    // The loop holds the window's handle, never the object behind it, which the window deletes
    // as it goes.
    const HWND MainFM = TMainFM::create(instance, regMain);
    if (MainFM == nullptr)
        return 1;
    TMainFM::show(MainFM, showCommand);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (TMainFM::preTranslate(MainFM, message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}
