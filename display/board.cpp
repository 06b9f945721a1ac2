// SPDX-License-Identifier: MIT
// The layout of the two halves, their brushes and fonts, and the full repaint.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "shell.h"

INT boardDpi = 96;

INT BoardPixels(INT pixelsAt96)
{
    return pixelsAt96 * boardDpi / 96;
}

// The left edges stay 0: nothing assigns them.
RECT rectA;
RECT rectB;
HBRUSH brushA;
HBRUSH brushB;
HFONT timeFont;
HFONT statusFont;

// Where each knight stands inside its half.
#define KNIGHT_INSET 4

// The halves meet at row mid, which belongs to side B. The strip below side B is never painted, so the class
// brush shows there. Signed division truncates toward zero, also for a client too small to hold the strip.
void LayOutHalves(HWND window)
{
    HDC dc = GetDC(window);
    boardDpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    if (boardDpi <= 0) {
        boardDpi = 96;
    }
    RECT client = {};
    GetClientRect(window, &client);
    LONG b = client.bottom - BoardPixels(BOARD_BOTTOM_STRIP);
    LONG mid = (client.top + b) / 2;
    rectA.top = client.top;
    rectA.right = client.right;
    rectA.bottom = mid;
    rectB.top = mid;
    rectB.right = client.right;
    rectB.bottom = b;
}

void CreateSideBrushes(void)
{
    brushA = CreateSolidBrush(COLOR_SIDE_A);
    brushB = CreateSolidBrush(COLOR_SIDE_B);
}

// 30 points high, bold, fixed pitch.
void CreateTimeFont(HDC dc, LOGFONTW* font)
{
    font->lfHeight = (-30 * GetDeviceCaps(dc, LOGPIXELSY)) / 72;
    font->lfWeight = FW_BOLD;
    font->lfPitchAndFamily = FIXED_PITCH;
    font->lfOutPrecision = OUT_RASTER_PRECIS;
    font->lfQuality = ANTIALIASED_QUALITY;
    timeFont = CreateFontIndirectW(font);
}

// 20 points high, normal weight, variable pitch; the rest as the time font left the description.
void CreateStatusFont(HDC dc, LOGFONTW* font)
{
    font->lfHeight = (-20 * GetDeviceCaps(dc, LOGPIXELSY)) / 72;
    font->lfWeight = FW_NORMAL;
    font->lfPitchAndFamily = VARIABLE_PITCH;
    statusFont = CreateFontIndirectW(font);
}

BOOL DrawKeyedBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, INT loadedScale)
{
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    INT width = BoardPixels(info.bmWidth / loadedScale);
    INT height = BoardPixels(info.bmHeight / loadedScale);
    return TransparentImage(dc, x, y, width, height, bitmap, 0, 0, info.bmWidth, info.bmHeight, key);
}

// Converts a side's time and formats it into `text` (TIME_TEXT_SIZE characters); the conversion's result does
// not matter here, a used-up time reads 0:00:00.
static void FormatSideTime(INT& remaining, WCHAR* text)
{
    INT hours = 0;
    INT minutes = 0;
    INT seconds = 0;
    SecondsToHms(hours, minutes, seconds, remaining);
    wsprintfW(text, TIME_FORMAT, hours, minutes, seconds);
}

// Leaves font, colours and background mode changed: every caller releases the context right afterwards.
void PaintBoard(HDC dc)
{
    FillRect(dc, &rectA, brushA);
    FillRect(dc, &rectB, brushB);
    INT inset = BoardPixels(KNIGHT_INSET);
    DrawKeyedBitmap(dc, knightLightBitmap, inset, inset, KEY_RED, pictureScale);
    DrawKeyedBitmap(dc, knightDarkBitmap, inset, rectB.bottom / 2 + inset, KEY_RED, pictureScale);

    SelectObject(dc, timeFont);
    WCHAR text[TIME_TEXT_SIZE];

    // Side A first, so lowTime ends up describing side B.
    FormatSideTime(gameState.remainingA, text);
    SetBkColor(dc, COLOR_SIDE_A);
    if (gameState.activeSide == 1) {
        SetTextColor(dc, COLOR_TEXT);
    } else {
        SetTextColor(dc, COLOR_IDLE_TEXT);
        SetBkMode(dc, TRANSPARENT);
    }
    DrawTextW(dc, text, -1, &rectA, DT_RIGHT);

    // The background mode stays as side A left it.
    FormatSideTime(gameState.remainingB, text);
    SetBkColor(dc, COLOR_SIDE_B);
    SetTextColor(dc, gameState.activeSide == 0 ? COLOR_TEXT : COLOR_IDLE_TEXT);
    DrawTextW(dc, text, -1, &rectB, DT_RIGHT);

    PaintStatus(dc);
}
