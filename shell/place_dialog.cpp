// SPDX-License-Identifier: MIT
// Where every dialog of the program puts itself.
#include <win/platform.h>

#include "shell.h"

// Centres the dialog horizontally over the parent's client size and leaves a 1/verticalDivisor share of the spare
// height above it. Only the two sizes are combined and the result goes to SetWindowPos as screen coordinates: the
// parent's own position is not added, which is right for a main window at the top of the screen.
BOOL PlaceDialog(HWND dialog, int verticalDivisor)
{
    RECT box = {};
    if (!GetWindowRect(dialog, &box)) {
        return FALSE;
    }
    // A dialog opened from another is placed on the program's window as well, not on the smaller one.
    HWND owner = GetParent(dialog);
    while (owner && GetParent(owner)) {
        owner = GetParent(owner);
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
