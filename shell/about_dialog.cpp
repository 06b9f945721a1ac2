// SPDX-License-Identifier: MIT
// The About box: icon, title and version.
#include <win/platform.h>

#include "resource.h"
#include "shell.h"
#include "main_window.h"

// The box has no buttons: Enter sends IDOK, Escape and the close box IDCANCEL.
static INT_PTR OnAboutCommand(HWND dialog, WORD id)
{
    if (id != IDOK && id != IDCANCEL) {
        return FALSE;
    }
    EndDialog(dialog, id);
    return TRUE;
}

// Above 96 dpi the icon beside the text is the clock drawn at the dpi's size; the template's names the small one.
static void ShowLargeIcon(HWND dialog)
{
    HDC dc = GetDC(dialog);
    INT dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(dialog, dc);
    if (dpi <= 96) {
        return;
    }
    HICON large = LoadIconW(appInstance, MAKEINTRESOURCEW(IDI_APP_LARGE));
    if (!large) {
        return;
    }
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            // The static holds the large one from here; the small one it gives back is no one's.
            HICON small = (HICON)SendMessageW(child, STM_SETICON, (WPARAM)large, 0);
            if (small) {
                DestroyIcon(small);
            }
            return;
        }
    }
    DestroyIcon(large);
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        ShowLargeIcon(dialog);
        PlaceDialog(dialog, 2);
        // TRUE lets the dialog manager set the focus.
        return TRUE;
    case WM_COMMAND:
        return OnAboutCommand(dialog, LOWORD(wParam));
    default:
        return FALSE;
    }
}
