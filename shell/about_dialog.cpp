// SPDX-License-Identifier: MIT
// The About box: icon, title and version.
#include <win/platform.h>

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

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        PlaceDialog(dialog, 2);
        // TRUE lets the dialog manager set the focus.
        return TRUE;
    case WM_COMMAND:
        return OnAboutCommand(dialog, LOWORD(wParam));
    default:
        return FALSE;
    }
}
