// SPDX-License-Identifier: MIT
// The layout of the two halves, their brushes and fonts, and the full repaint.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "palette.h"
#include "shell.h"
#include "time_control.h"
#include "resource.h"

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

// The status line's distance from the top and the bottom of its half.
#define STATUS_TOP 60
#define STATUS_BOTTOM 30
// The status line's left edge beside the knight, and where it starts on a half too narrow for that: right of
// the turn marker and the heart.
#define STATUS_LEFT 70
#define STATUS_LEFT_NARROW 40
// Between the knight and the time beside it.
#define KNIGHT_GAP 2
// No text is made smaller than this many pixels high to fit.
#define MIN_TEXT_PIXELS 6

INT timeChars;
LONG timeBoxWidth;
LONG statusTop;
LONG statusBottom;
LONG statusLeft;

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
    statusTop = BoardPixels(STATUS_TOP);
    statusBottom = BoardPixels(STATUS_BOTTOM);
    statusLeft = BoardPixels(STATUS_LEFT);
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

static UINT TextLength(LPCWSTR text)
{
    UINT length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

// ---- Fitting the texts into their halves ----

// The box of the widest of `texts` in `font`, and the line's height.
static SIZE WidestText(HDC dc, HFONT font, LPCWSTR const* texts, INT count)
{
    HGDIOBJ old = SelectObject(dc, font);
    SIZE widest = {};
    for (INT i = 0; i < count; ++i) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, texts[i], (int)TextLength(texts[i]), &size);
        widest.cx = size.cx > widest.cx ? size.cx : widest.cx;
        widest.cy = size.cy > widest.cy ? size.cy : widest.cy;
    }
    SelectObject(dc, old);
    return widest;
}

// `current` if each of `texts` fits in it `width` wide and one line `height` high; otherwise the largest font
// made smaller from the same description that fits, down to MIN_TEXT_PIXELS (and `current` deleted). `box`
// gets the widest text's box in the font returned.
static HFONT FitFont(HDC dc, HFONT current, LPCWSTR const* texts, INT count, LONG width, LONG height, SIZE* box)
{
    LOGFONTW font = {};
    GetObjectW(current, sizeof(font), &font);
    LONG size = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    HFONT made = current;
    for (;;) {
        *box = WidestText(dc, made, texts, count);
        BOOL fits = box->cx <= width && box->cy <= height;
        if (fits || size <= MIN_TEXT_PIXELS) {
            break;
        }
        // Shrunk in proportion to the overflow, by at least a pixel.
        LONG next = size;
        if (box->cx > width) {
            next = size * (width > 0 ? width : 0) / box->cx;
        }
        if (box->cy > height) {
            LONG byHeight = size * (height > 0 ? height : 0) / box->cy;
            next = byHeight < next ? byHeight : next;
        }
        size = next >= size ? size - 1 : next;
        size = size < MIN_TEXT_PIXELS ? MIN_TEXT_PIXELS : size;
        if (made != current) {
            DeleteObject(made);
        }
        font.lfHeight = -size;
        made = CreateFontIndirectW(&font);
    }
    if (made != current) {
        DeleteObject(current);
    }
    return made;
}

static LONG HalfHeight(void)
{
    LONG a = rectA.bottom - rectA.top;
    LONG b = rectB.bottom - rectB.top;
    return a < b ? a : b;
}

// The most characters a time of this game can have: 9 with tenths ("0:00:09.7"), 8 once a clock can reach 10
// hours ("10:00:00"), else 7.
static INT GameTimeChars(void)
{
    if (IsExactControl() && gameState.showTenths) {
        return 9;
    }
    INT most = gameState.remainingA > gameState.remainingB ? gameState.remainingA : gameState.remainingB;
    return most + gameState.stage2Ms / 1000 >= 36000 ? 8 : 7;
}

// The time font holds `chars` characters beside the knight, and above the status line; where even its smallest
// size cannot stand beside the knight, the whole width of the half.
static void FitTimeFont(HDC dc, INT chars)
{
    static LPCWSTR const widest[] = {u"0:00:00", u"00:00:00", u"0:00:00.0"};
    LPCWSTR text = widest[chars <= 7 ? 0 : chars == 8 ? 1 : 2];
    BITMAP knight = {};
    GetObjectW(knightLightBitmap, sizeof(knight), &knight);
    LONG knightRight = BoardPixels(KNIGHT_INSET) + BoardPixels(knight.bmWidth / (pictureScale > 0 ? pictureScale : 1));
    LONG height = HalfHeight() < statusTop ? HalfHeight() : statusTop;
    SIZE box = {};
    timeFont = FitFont(dc, timeFont, &text, 1, rectA.right - knightRight - BoardPixels(KNIGHT_GAP), height, &box);
    if (box.cx > rectA.right - knightRight - BoardPixels(KNIGHT_GAP)) {
        timeFont = FitFont(dc, timeFont, &text, 1, rectA.right - rectA.left, height, &box);
    }
    timeChars = chars;
    timeBoxWidth = box.cx;
}

// TRUE when each of `texts` is at most `width` wide in `model`'s description made MIN_TEXT_PIXELS high.
static BOOL FitsAtSmallest(HDC dc, HFONT model, LPCWSTR const* texts, INT count, LONG width)
{
    LOGFONTW font = {};
    GetObjectW(model, sizeof(font), &font);
    font.lfHeight = -MIN_TEXT_PIXELS;
    HFONT smallest = CreateFontIndirectW(&font);
    SIZE box = WidestText(dc, smallest, texts, count);
    DeleteObject(smallest);
    return box.cx <= width;
}

static LONG StatusWidth(void)
{
    return rectA.right - BoardPixels(6) - statusLeft;
}

// Every status text in the status line's rectangle, in the user's language: the widest move numbers and the
// longest delay among them, without the spaces the move formats type out.
#define STATUS_TEXT_COUNT 6
#define STATUS_TEXT_SIZE 64

static void FormatStatusText(WCHAR* text, UINT formatId, INT number)
{
    wsprintfW(text, ProgramText(formatId), number);
    INT length = 0;
    while (text[length]) {
        ++length;
    }
    while (length > 0 && text[length - 1] == u' ') {
        text[--length] = 0;
    }
}

static void GatherStatusTexts(LPCWSTR* texts)
{
    static WCHAR moveText[STATUS_TEXT_SIZE];
    static WCHAR shortText[STATUS_TEXT_SIZE];
    static WCHAR delayText[STATUS_TEXT_SIZE];
    FormatStatusText(moveText, IDS_MOVE_FORMAT, 999);
    FormatStatusText(shortText, IDS_MOVE_FORMAT_SHORT, 99999);
    FormatStatusText(delayText, IDS_DELAY_FORMAT, 600);
    texts[0] = ProgramText(IDS_PRESS_TO_START);
    texts[1] = ProgramText(IDS_PAUSED);
    texts[2] = ProgramText(IDS_GAME_OVER);
    texts[3] = moveText;
    texts[4] = shortText;
    texts[5] = delayText;
}

static void FitStatusFont(HDC dc)
{
    LPCWSTR texts[STATUS_TEXT_COUNT];
    GatherStatusTexts(texts);
    LONG width = StatusWidth();
    SIZE box = WidestText(dc, statusFont, texts, 1);
    // A half too short for the status line's own rows shares its height: the time above, the status line below,
    // both beside the knight.
    if (HalfHeight() - statusTop - statusBottom < box.cy) {
        statusTop = HalfHeight() * 11 / 20;
        statusBottom = BoardPixels(3);
    }
    statusFont = FitFont(dc, statusFont, texts, STATUS_TEXT_COUNT, width, HalfHeight() - statusTop - statusBottom, &box);
}

// Two rows of the control's lines where the status line stands, each at most CONTROL_LINE_HEIGHT high.
static LONG ControlRowHeight(void)
{
    LONG row = (HalfHeight() - statusTop - statusBottom) / 2;
    return row < BoardPixels(CONTROL_LINE_HEIGHT) ? row : BoardPixels(CONTROL_LINE_HEIGHT);
}

// This game's two control lines on their rows in side A's half.
static void FitControlFont(HDC dc)
{
    if (!controlFont) {
        return;
    }
    WCHAR first[CONTROL_TEXT_SIZE];
    WCHAR second[CONTROL_TEXT_SIZE];
    DescribeControl(0, first);
    DescribeControl(1, second);
    LPCWSTR texts[] = {first, second};
    SIZE box = {};
    controlFont = FitFont(dc, controlFont, texts, 2, StatusWidth(), ControlRowHeight(), &box);
}

// Where the status texts or the control's lines cannot stand beside the knight even at the smallest size, both
// start further left, over the knight.
static void ChooseStatusLeft(HDC dc)
{
    WCHAR first[CONTROL_TEXT_SIZE];
    WCHAR second[CONTROL_TEXT_SIZE];
    DescribeControl(0, first);
    DescribeControl(1, second);
    LPCWSTR control[] = {first, second};
    LPCWSTR statusTexts[STATUS_TEXT_COUNT];
    GatherStatusTexts(statusTexts);
    if (!FitsAtSmallest(dc, statusFont, statusTexts, STATUS_TEXT_COUNT, StatusWidth()) ||
        (controlFont && !FitsAtSmallest(dc, controlFont, control, 2, StatusWidth()))) {
        statusLeft = BoardPixels(STATUS_LEFT_NARROW);
    }
}

void FitBoardFonts(HDC dc)
{
    ChooseStatusLeft(dc);
    // The status line first: where it must share a short half, the time's rows end where it starts.
    FitStatusFont(dc);
    FitTimeFont(dc, GameTimeChars());
    FitControlFont(dc);
}

void DrawTimeOver(HDC dc, const RECT* half, LPCWSTR text)
{
    // The part of the widest time left of this one: a shorter text leaves nothing of a longer one behind.
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, (int)TextLength(text), &size);
    RECT strip = {half->right - timeBoxWidth, half->top, half->right - size.cx, half->top + size.cy};
    if (strip.right > strip.left) {
        FillRect(dc, &strip, half == &rectA ? brushA : brushB);
    }
    DrawTextW(dc, text, -1, (RECT*)half, DT_RIGHT);
}

// Before the start tap, the coming game's control in side A's half, on the rows its status line will take: the
// other texts are all in side B's half then.
static void PaintControlDescription(HDC dc)
{
    if (!gameState.awaitingStart || !controlFont) {
        return;
    }
    SelectObject(dc, controlFont);
    SetTextColor(dc, HalfTextColor(TRUE, FALSE));
    SetBkMode(dc, TRANSPARENT);
    WCHAR text[CONTROL_TEXT_SIZE];
    LONG row = ControlRowHeight();
    RECT line = {rectA.left + statusLeft, rectA.top + statusTop, rectA.right - BoardPixels(6),
                 rectA.top + statusTop + row};
    for (int i = 0; i < 2 && row > 0; ++i) {
        if (DescribeControl(i, text)) {
            ExtTextOutW(dc, line.left, line.top, ETO_CLIPPED, &line, text, TextLength(text), nullptr);
        }
        line.top += row;
        line.bottom += row;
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
    MatchSideBrushes();
    FillRect(dc, &rectA, brushA);
    FillRect(dc, &rectB, brushB);
    INT inset = BoardPixels(KNIGHT_INSET);
    DrawKeyedBitmap(dc, knightLightBitmap, inset, inset, KEY_RED, pictureScale);
    DrawKeyedBitmap(dc, knightDarkBitmap, inset, rectB.bottom / 2 + inset, KEY_RED, pictureScale);

    WCHAR text[TIME_TEXT_SIZE];
    WCHAR textB[TIME_TEXT_SIZE];
    // Side A first, so lowTime ends up describing side B.
    FormatSideTime(text, gameState.remainingA, gameState.exactA);
    FormatSideTime(textB, gameState.remainingB, gameState.exactB);
    // A correction or an increment can bring a longer time than the game began with: a smaller font from here.
    INT longest = (INT)(TextLength(text) > TextLength(textB) ? TextLength(text) : TextLength(textB));
    if (timeChars && longest > timeChars) {
        FitTimeFont(dc, longest);
    }
    SelectObject(dc, timeFont);
    SetBkColor(dc, HalfColor(TRUE));
    if (gameState.activeSide == 1) {
        SetTextColor(dc, HalfTextColor(TRUE, TRUE));
    } else {
        SetTextColor(dc, HalfTextColor(TRUE, FALSE));
        SetBkMode(dc, TRANSPARENT);
    }
    DrawTextW(dc, text, -1, &rectA, DT_RIGHT);

    // The background mode stays as side A left it.
    SetBkColor(dc, HalfColor(FALSE));
    SetTextColor(dc, HalfTextColor(FALSE, gameState.activeSide == 0));
    DrawTextW(dc, textB, -1, &rectB, DT_RIGHT);

    PaintControlDescription(dc);
    PaintStatus(dc);
}
