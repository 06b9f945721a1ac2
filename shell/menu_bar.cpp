// SPDX-License-Identifier: MIT
// The menu bar under the main window.
#include <win/platform.h>

#include "resource.h"
#include "shell.h"
#include "main_window.h"
#include "presets.h"

// The pause picture the menu bar shows.
static WORD menuBarPause;

#define MENU_TIP_SIZE 64

BOOL BuildMenuBar(HWND window)
{
    SHMENUBARINFO info = {};
    info.cbSize = sizeof(SHMENUBARINFO);
    info.hwndParent = window;
    info.nToolBarId = IDR_MENUBAR;
    info.hInstRes = appInstance;
    menuBarPause = PauseBitmapFor(pictureDpi);
    info.nBmpId = menuBarPause;
    info.cBmpImages = 1;
    if (!SHCreateMenuBar(&info)) {
        // The board still works by taps and the accelerators. Resources damaged enough to lose the menu bar may
        // have lost its message too: then it is said in English.
        LPCWSTR text = ProgramText(IDS_MENU_BAR_FAILED);
        LPCWSTR caption = ProgramText(IDS_ERROR);
        MessageBoxW(window, text[0] ? text : u"SHCreateMenuBar Failed", caption[0] ? caption : u"Error", MB_OK);
        return FALSE;
    }
    // The player's own presets join the menu's common ones.
    BuildPresetMenu(window);
    // The buttons' tips, one per button: the drop-downs say their labels, the pause button its name.
    WCHAR pause[MENU_TIP_SIZE] = {};
    LoadStringW(appInstance, IDS_PAUSE_BUTTON, pause, MENU_TIP_SIZE);
    LPCWSTR tips[] = {u"", u"", pause};
    SendMessageW(info.hwndMB, TB_SETTOOLTIPS, sizeof(tips) / sizeof(tips[0]), (LPARAM)tips);
    return TRUE;
}

void MatchMenuBarPictures(HWND window)
{
    WORD pause = PauseBitmapFor(pictureDpi);
    HWND bar = SHFindMenuBar(window);
    if (!bar || pause == menuBarPause) {
        return;
    }
    TBREPLACEBITMAP replace = {};
    replace.hInstOld = appInstance;
    replace.nIDOld = menuBarPause;
    replace.hInstNew = appInstance;
    replace.nIDNew = pause;
    replace.nButtons = 1;
    if (SendMessageW(bar, TB_REPLACEBITMAP, 0, (LPARAM)&replace)) {
        menuBarPause = pause;
    }
}
