// The shell's own commands: Exit, Close and About.
#include <win/platform.h>

#include "clock/clock.h"
#include "resource.h"
#include "shell/shell.h"

// The window stays; the loop ends at the WM_QUIT posted here and WinMain cleans up.
LRESULT OnExit(HWND window)
{
    TeardownGame(window);
    PostQuitMessage(0);
    return 0;
}

// WM_DESTROY then tears the game down and ends the loop.
LRESULT OnClose(HWND window)
{
    DestroyWindow(window);
    return 0;
}

LRESULT OnAbout(HWND window)
{
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG);
    if (!found) {
        return 0;
    }
    // The loaded resource is the template's address; there is no separate locking step.
    HGLOBAL loaded = LoadResource(appInstance, found);
    if (!loaded) {
        return 0;
    }
    DialogBoxIndirectParamW(appInstance, (LPCDLGTEMPLATEW)loaded, window, AboutDlgProc, 0);
    return 0;
}
