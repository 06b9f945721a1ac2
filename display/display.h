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

// The board as data: where each part of one side's half is drawn, made by the display set-up and read by the
// drawing, the tick's redraw and the tap. `half` is in the window's client coordinates (the tap and the edges);
// every other rectangle and point is in `frame`'s coordinates: the window's own for an upright half, and for a
// half turned towards a player across or beside the screen the turned context's (GetTurnedDC), where (0, 0) is
// the half's corner as that player sees it.
struct SideLayout {
    RECT half;
    INT turns;      // quarter turns clockwise: 0 upright, 2 for the player across, 1 or 3 for one beside
    RECT frame;     // the half as its player sees it: `half` itself when upright
    POINT knight;   // the knight's top-left corner
    RECT time;      // the time, right-aligned at its top
    RECT status;    // the status line
    POINT marker;   // the turn marker's top-left corner
    RECT heartBox;  // covers the heart at both of its places
    POINT heart;    // the heart's top-left corner, one pixel further right on odd reveal counts
};
#define SIDE_B 0
#define SIDE_A 1
// Indexed by activeSide's values: SIDE_A (1) and SIDE_B (0).
extern SideLayout boardSides[2];
// Landscape: the window wider than tall, the halves side by side, A left and B right.
extern BOOL boardLandscape;
// Side A's half turned towards the player across the table (the stored FaceToFace option, read at each set-up).
extern BOOL faceToFace;
// The context the side's parts are drawn through: `dc` itself for an upright half, else a turned context that
// EndSideDc hands back (and whose drawing then reaches `dc`).
HDC BeginSideDc(HDC dc, INT side);
void EndSideDc(HDC dc, HDC sideDc);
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
// The last step of the set-up: each font made smaller where a text it must show would not fit its place (the
// times beside the knight, the status texts in the status line, the control's lines on their rows); at 240 x 320
// and 96 dpi, and at its multiples, the fonts stay as made.
void FitBoardFonts(HDC dc);

// How many characters the time font holds beside the knight (0 before the first set-up), and the width of a
// time of that many characters.
extern INT timeChars;
extern LONG timeBoxWidth;
// The status line's rows: from statusTop below the top of the running half to statusBottom above its bottom
// (60 and 30 at 96 dpi, dpi/96 that above; a half too short for them shares its height with the time).
extern LONG statusTop;
extern LONG statusBottom;
// The left edge of the status line and the control's lines: beside the knight (70 at 96 dpi), or right of the
// turn marker and heart where the half is too narrow for that.
extern LONG statusLeft;
// Draws the running time right-aligned at the top of its half, over the previous one; the background mode and
// colours are the caller's.
void DrawTimeOver(HDC dc, const RECT* half, LPCWSTR text);
// The running time of `side` redrawn over the old one as DrawTimeOver does, in the side's own frame; the font,
// background mode and colours are the caller's, and are carried into a turned context.
void DrawSideTime(HDC dc, INT side, LPCWSTR text);

// Both halves, both knights, both times, then the status line.
void PaintBoard(HDC dc);
// Edges, turn marker, low-time heart and status text of the running half.
void PaintStatus(HDC dc);

// A short word the status line shows in place of its own text (and of "Paused!") for `milliseconds`, after which
// the status line is drawn again; a later notice replaces an earlier one.
#define IDT_STATUS_NOTICE 97
void ShowStatusNotice(HWND window, LPCWSTR text, UINT milliseconds);

// The screen's pixels a picture's `pixels` take where it was drawn for `loadedDpi`: its own at that dpi, and at
// a 96-dpi picture exactly BoardPixels.
INT PicturePixels(INT pixels, INT loadedDpi);
// Draws a whole bitmap at (x, y), leaving out the key colour, at the screen's dpi: PicturePixels of its size,
// `loadedDpi` the dpi it was drawn for.
BOOL DrawKeyedBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, INT loadedDpi);

// The halves laid out again (their fonts made anew and fitted), the game left as it is; the caller has the board
// repainted.
void RelayOutBoard(HWND window);
// WM_SIZE: lays the board out again when the client area's size or the screen's dpi changed, else nothing; the
// window's resize has it repainted.
LRESULT OnBoardResized(HWND window);
// IDM_FACE_TO_FACE: turns side A's half towards the player across the table, or back, and stores the choice.
LRESULT OnFaceToFace(HWND window);
// A control of stages: the running side's state on its status row (right-aligned), and the waiting side's move
// number and state on its own status row; nothing for the other controls, or before the start tap.
void PaintRunningControlStatus(HDC dc, const RECT& status);
void PaintIdleControlStatus(HDC dc, const RECT& status);
