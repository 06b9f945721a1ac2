// SPDX-License-Identifier: MIT
// The menu bar under the main window.
#include <win/platform.h>

#include "resource.h"
#include "shell.h"
#include "main_window.h"
#include "presets.h"

// The pause picture the menu bar shows.
static WORD menuBarPause;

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
