// SPDX-License-Identifier: MIT
// The layout of the two halves, their brushes and fonts, and the full repaint.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "shell.h"
#include "time_control.h"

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
HFONT controlFont;

// The rows of the control's description.
#define CONTROL_LINE_HEIGHT 16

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

// 9 points high, normal weight; only a game whose control is shown before its start needs it.
void CreateControlFont(HDC dc, LOGFONTW* font)
{
    controlFont = nullptr;
    if (!gameState.controlShown) {
        return;
    }
    font->lfHeight = (-9 * GetDeviceCaps(dc, LOGPIXELSY)) / 72;
    font->lfWeight = FW_NORMAL;
    font->lfPitchAndFamily = VARIABLE_PITCH;
    controlFont = CreateFontIndirectW(font);
}

// Before the start tap, the coming game's control in side A's half, where its status line will stand: the other
// texts are all in side B's half then.
static UINT TextLength(LPCWSTR text)
{
    UINT length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

static void PaintControlDescription(HDC dc)
{
    if (!gameState.awaitingStart || !controlFont) {
        return;
    }
    SelectObject(dc, controlFont);
    SetTextColor(dc, COLOR_TEXT);
    SetBkMode(dc, TRANSPARENT);
    WCHAR text[CONTROL_TEXT_SIZE];
    RECT line = {rectA.left + BoardPixels(70), rectA.top + BoardPixels(60), rectA.right - BoardPixels(6),
                 rectA.top + BoardPixels(60) + BoardPixels(CONTROL_LINE_HEIGHT)};
    for (int i = 0; i < 2; ++i) {
        if (DescribeControl(i, text)) {
            ExtTextOutW(dc, line.left, line.top, ETO_CLIPPED, &line, text, TextLength(text), nullptr);
        }
        line.top += BoardPixels(CONTROL_LINE_HEIGHT);
        line.bottom += BoardPixels(CONTROL_LINE_HEIGHT);
    }
}

BOOL DrawKeyedBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, INT loadedScale)
{
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    INT width = BoardPixels(info.bmWidth / loadedScale);
    INT height = BoardPixels(info.bmHeight / loadedScale);
    return TransparentImage(dc, x, y, width, height, bitmap, 0, 0, info.bmWidth, info.bmHeight, key);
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
    FormatSideTime(text, gameState.remainingA, gameState.exactA);
    SetBkColor(dc, COLOR_SIDE_A);
    if (gameState.activeSide == 1) {
        SetTextColor(dc, COLOR_TEXT);
    } else {
        SetTextColor(dc, COLOR_IDLE_TEXT);
        SetBkMode(dc, TRANSPARENT);
    }
    DrawTextW(dc, text, -1, &rectA, DT_RIGHT);

    // The background mode stays as side A left it.
    FormatSideTime(text, gameState.remainingB, gameState.exactB);
    SetBkColor(dc, COLOR_SIDE_B);
    SetTextColor(dc, gameState.activeSide == 0 ? COLOR_TEXT : COLOR_IDLE_TEXT);
    DrawTextW(dc, text, -1, &rectB, DT_RIGHT);

    PaintControlDescription(dc);
    PaintStatus(dc);
}
