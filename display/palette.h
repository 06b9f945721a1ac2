// SPDX-License-Identifier: MIT
// The board's colours: the seed's own, or high contrast, where the running half is bright and the waiting half
// dark, so that which clock runs shows from across the table without telling red from green.
#pragma once

#include <win/platform.h>

// 1 while this game's board is drawn in high contrast.
extern BYTE highContrast;

// 1 while the desktop asks for reduced motion: the heart stands still and the move text shows whole at once.
extern BYTE reducedMotion;

// Chooses this game's palette (high contrast when the stored HighContrast is 1 or the desktop's theme is a
// high-contrast one) and takes the desktop's wish for reduced motion.
void ChoosePalette(void);
// The fill of side A's half (or side B's) as the board stands now.
COLORREF HalfColor(BOOL sideA);
// The colour of the time and of the other texts in a half that runs (`running`) or waits.
COLORREF HalfTextColor(BOOL sideA, BOOL running);
// The colour of the texts drawn in whichever half runs: the status line.
COLORREF RunningTextColor(void);
// Makes brushA and brushB the fills HalfColor names, remaking them only where the running side moved.
void MatchSideBrushes(void);
// The desktop's look changed while the program runs (WM_SETTINGCHANGE): the palette and the motion chosen
// anew, and the board drawn again where either changed.
LRESULT OnDesktopLookChange(HWND window);
