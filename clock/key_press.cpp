// SPDX-License-Identifier: MIT
// The keys that play without the stylus. Each goes through the tap and pause handlers, so a key follows the
// rules a tap follows: a key of the side that is not armed, a key while paused or after the game, does nothing.
#include <win/platform.h>

#include "clock.h"
#include "display.h"
#include "resource.h"

// A row inside the half that both bounds of the tap's hit rule take, away from the row where the halves meet.
static UINT MiddleRow(const RECT& half)
{
    LONG row = (half.top + half.bottom) / 2;
    return row < 0 ? 0 : (UINT)row;
}

LRESULT OnPressSideA(HWND window)
{
    return OnTap(window, MiddleRow(rectA));
}

LRESULT OnPressSideB(HWND window)
{
    return OnTap(window, MiddleRow(rectB));
}

LRESULT OnPressArmed(HWND window)
{
    return OnTap(window, MiddleRow(gameState.activeSide == 1 ? rectA : rectB));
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
