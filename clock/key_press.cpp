// SPDX-License-Identifier: MIT
// The keys that play without the stylus. Each goes through the tap and pause handlers, so a key follows the
// rules a tap follows: a key of the side that is not armed, a key while paused or after the game, does nothing.
#include <win/platform.h>

#include "clock.h"
#include "display.h"
#include "resource.h"

// A point inside the half that both bounds of the tap's hit rule take, away from where the halves meet.
static LRESULT TapMiddle(HWND window, const RECT& half)
{
    LONG row = (half.top + half.bottom) / 2;
    LONG column = (half.left + half.right) / 2;
    return OnTap(window, column < 0 ? 0 : (UINT)column, row < 0 ? 0 : (UINT)row);
}

LRESULT OnPressSideA(HWND window)
{
    return TapMiddle(window, rectA);
}

LRESULT OnPressSideB(HWND window)
{
    return TapMiddle(window, rectB);
}

LRESULT OnPressArmed(HWND window)
{
    return TapMiddle(window, gameState.activeSide == 1 ? rectA : rectB);
}

// The button flips its pressed look as a tap on it would, so button and pause still agree.
LRESULT OnPressPause(HWND window)
{
    HWND bar = SHFindMenuBar(window);
    if (bar) {
        BOOL checked = (BOOL)SendMessageW(bar, TB_ISBUTTONCHECKED, IDM_PAUSE, 0);
        SendMessageW(bar, TB_CHECKBUTTON, IDM_PAUSE, MAKELONG(!checked, 0));
    }
    return TogglePause(window);
}
