// SPDX-License-Identifier: MIT
// The shell's own commands: Exit, Close and About.
#include <win/platform.h>

#include "clock.h"
#include "resource.h"
#include "shell.h"
#include "main_window.h"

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
    RunDialog(window, IDD_ABOUT, AboutDlgProc);
    return 0;
}
