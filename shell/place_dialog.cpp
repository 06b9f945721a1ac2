// SPDX-License-Identifier: MIT
// Where every dialog of the program puts itself.
#include <win/platform.h>

#include "shell.h"

// Centres the dialog horizontally over the parent's client size and leaves a 1/verticalDivisor share of the spare
// height above it. Only the two sizes are combined and the result goes to SetWindowPos as screen coordinates: the
// parent's own position is not added, which is right for a main window at the top of the screen.
static BOOL PlaceDialogOver(HWND dialog, HWND owner, int verticalDivisor)
{
    RECT box = {};
    if (!GetWindowRect(dialog, &box)) {
        return FALSE;
    }
    RECT area = {};
    GetClientRect(owner, &area);

    int x = ((area.right - area.left) - (box.right - box.left)) / 2;
    int y = ((area.bottom - area.top) - (box.bottom - box.top)) / verticalDivisor;
    if (x < 0) {
        x = 0;
    }
    if (y < 0) {
        y = 0;
    }
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}

BOOL PlaceDialog(HWND dialog, int verticalDivisor)
{
    return PlaceDialogOver(dialog, GetParent(dialog), verticalDivisor);
}

BOOL PlaceDialogOnProgram(HWND dialog, int verticalDivisor)
{
    // A dialog opened from another, and larger than it, is placed on the program's window instead.
    HWND owner = GetParent(dialog);
    while (owner && GetParent(owner)) {
        owner = GetParent(owner);
    }
    return PlaceDialogOver(dialog, owner, verticalDivisor);
}
