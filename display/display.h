// SPDX-License-Identifier: MIT
// The board: the two halves, their brushes and fonts, the full repaint and the status line.
#pragma once

#include <win/platform.h>

#define COLOR_SIDE_A ((COLORREF)0x7EC8DA)
#define COLOR_SIDE_B ((COLORREF)0x3685AC)
#define COLOR_IDLE_TEXT ((COLORREF)0x939393)
#define COLOR_TEXT ((COLORREF)0x000000)
// Key colours left out when the pictures are drawn.
#define KEY_RED ((COLORREF)0x0000FF)
#define KEY_WHITE ((COLORREF)0xFFFFFF)

// The strip at the bottom of the client area that belongs to neither half.
#define BOARD_BOTTOM_STRIP 26

// The screen's dots per inch at the last display set-up. The board's fixed pixel offsets and its pictures are
// 96-dpi sizes, made dpi/96 as large by BoardPixels, so that at a higher dpi they keep their places under the
// larger text; at 96 dpi every offset stays as it is.
extern INT boardDpi;
INT BoardPixels(INT pixelsAt96);

extern RECT rectA;
extern RECT rectB;
extern HBRUSH brushA;
extern HBRUSH brushB;
extern HFONT timeFont;
extern HFONT statusFont;
// The font of the control's description before the start tap; null when the game shows none.
extern HFONT controlFont;

// Display set-up, in the order the game set-up calls them. `font` is the one description both fonts share.
void LayOutHalves(HWND window);
void CreateSideBrushes(void);
void CreateTimeFont(HDC dc, LOGFONTW* font);
void CreateStatusFont(HDC dc, LOGFONTW* font);
void CreateControlFont(HDC dc, LOGFONTW* font);

// Both halves, both knights, both times, then the status line.
void PaintBoard(HDC dc);
// Edges, turn marker, low-time heart and status text of the running half.
void PaintStatus(HDC dc);

// A short word the status line shows in place of its own text (and of "Paused!") for `milliseconds`, after which
// the status line is drawn again; a later notice replaces an earlier one.
#define IDT_STATUS_NOTICE 97
void ShowStatusNotice(HWND window, LPCWSTR text, UINT milliseconds);

// Draws a whole bitmap at (x, y), leaving out the key colour, at dpi/96 times its 96-dpi size: its own size
// divided by `loadedScale`, the multiple at which it was loaded.
BOOL DrawKeyedBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, INT loadedScale);
