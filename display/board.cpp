// SPDX-License-Identifier: MIT
// The layout of the two halves, their brushes and fonts, and the full repaint.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "palette.h"
#include "shell.h"
#include "time_control.h"
#include "resource.h"
#include "settings_store.h"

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
// The height of the widest time in the time font.
static LONG timeBoxHeight;
LONG statusTop;
LONG statusBottom;
LONG statusLeft;

// Where each knight stands inside its half.
#define KNIGHT_INSET 4

SideLayout boardSides[2];
// The client area the halves were last laid out in.
static RECT boardClient;
BOOL boardLandscape;
BOOL faceToFace;

// The parts of one half in its frame, at the places the handheld's layout gives them; the status line's rows and
// left edge are set by the fitting of the fonts that follows.
static void PlaceSideParts(SideLayout& side, LONG knightTop)
{
    const RECT& f = side.frame;
    side.knight = {f.left + BoardPixels(KNIGHT_INSET), knightTop};
    side.time = f;
    side.marker = {f.left + BoardPixels(4), f.bottom - BoardPixels(18)};
    side.heartBox = {f.left + BoardPixels(22), f.bottom - BoardPixels(18), f.left + BoardPixels(37),
                     f.bottom - BoardPixels(3)};
    side.heart = {f.left + BoardPixels(22), f.bottom - BoardPixels(18)};
    side.status = {f.left + statusLeft, f.top + statusTop, f.right - BoardPixels(6), f.bottom - statusBottom};
}

// A half's frame: the half itself when upright, else its size as the turned player sees it.
static void SetTurn(SideLayout& side, INT turns)
{
    side.turns = turns;
    LONG w = side.half.right - side.half.left;
    LONG h = side.half.bottom - side.half.top;
    if (turns == 0) {
        side.frame = side.half;
    } else if (turns == 2) {
        side.frame = {0, 0, w, h};
    } else {
        side.frame = {0, 0, h, w};
    }
}

// Recomputes every part from the halves, the turns and the status line's rows and left edge.
static void PlaceParts(void)
{
    for (INT i = 0; i < 2; ++i) {
        SideLayout& side = boardSides[i];
        LONG knightTop = side.frame.top + BoardPixels(KNIGHT_INSET);
        // The handheld's dark knight stands below the middle of the client area, a row lower in an odd one; side
        // by side each knight stands below its time, at the status line's top.
        if (i == SIDE_B && side.turns == 0 && !boardLandscape) {
            knightTop = rectB.bottom / 2 + BoardPixels(KNIGHT_INSET);
        } else if (boardLandscape) {
            knightTop = side.frame.top + statusTop;
        }
        PlaceSideParts(side, knightTop);
    }
}

// Portrait: the halves meet at row mid, which belongs to side B, and the left edges are 0; landscape: side by
// side, A left and B right, meeting at column mid, which belongs to side B. The strip below the halves is never painted, so the class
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
    boardClient = client;
    LONG b = client.bottom - BoardPixels(BOARD_BOTTOM_STRIP);
    boardLandscape = client.right > client.bottom && b > 0;
    faceToFace = IsOptionStored(u"FaceToFace");
    if (boardLandscape) {
        LONG mid = (client.left + client.right) / 2;
        rectA = {client.left, client.top, mid, b};
        rectB = {mid, client.top, client.right, b};
    } else {
        LONG mid = (client.top + b) / 2;
        rectA = {client.left, client.top, client.right, mid};
        rectB = {client.left, mid, client.right, b};
    }
    boardSides[SIDE_A].half = rectA;
    boardSides[SIDE_B].half = rectB;
    // Turned towards each player: across the table side A upside down; beside it, each a quarter turn its way.
    SetTurn(boardSides[SIDE_A], !faceToFace ? 0 : boardLandscape ? 1 : 2);
    SetTurn(boardSides[SIDE_B], faceToFace && boardLandscape ? 3 : 0);
    statusTop = BoardPixels(STATUS_TOP);
    statusBottom = BoardPixels(STATUS_BOTTOM);
    statusLeft = BoardPixels(STATUS_LEFT);
    PlaceParts();
}

HDC BeginSideDc(HDC dc, INT side)
{
    if (boardSides[side].turns == 0) {
        return dc;
    }
    HDC turned = GetTurnedDC(dc, &boardSides[side].half, boardSides[side].turns);
    return turned ? turned : dc;
}

void EndSideDc(HDC dc, HDC sideDc)
{
    if (sideDc != dc) {
        ReleaseTurnedDC(sideDc);
    }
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

// The smaller of the two halves as their players see them.
static LONG HalfHeight(void)
{
    LONG a = boardSides[SIDE_A].frame.bottom - boardSides[SIDE_A].frame.top;
    LONG b = boardSides[SIDE_B].frame.bottom - boardSides[SIDE_B].frame.top;
    return a < b ? a : b;
}

static LONG HalfWidth(void)
{
    LONG a = boardSides[SIDE_A].frame.right - boardSides[SIDE_A].frame.left;
    LONG b = boardSides[SIDE_B].frame.right - boardSides[SIDE_B].frame.left;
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
    LONG knightRight = BoardPixels(KNIGHT_INSET) + PicturePixels(knight.bmWidth, pictureDpi);
    // Side by side the knight stands below the time, which takes the half's whole width.
    if (boardLandscape) {
        knightRight = BoardPixels(KNIGHT_INSET);
    }
    LONG height = HalfHeight() < statusTop ? HalfHeight() : statusTop;
    SIZE box = {};
    timeFont = FitFont(dc, timeFont, &text, 1, HalfWidth() - knightRight - BoardPixels(KNIGHT_GAP), height, &box);
    if (box.cx > HalfWidth() - knightRight - BoardPixels(KNIGHT_GAP)) {
        timeFont = FitFont(dc, timeFont, &text, 1, HalfWidth(), height, &box);
    }
    timeChars = chars;
    timeBoxWidth = box.cx;
    timeBoxHeight = box.cy;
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
    return HalfWidth() - BoardPixels(6) - statusLeft;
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

// Side by side, each half is far taller than the handheld's: its time takes up to the top two fifths, as large
// as the half's whole width lets it be, and the knight and the status line's rows start below it.
static void GrowLandscapeTime(void)
{
    if (!boardLandscape) {
        return;
    }
    LONG rows = HalfHeight() * 2 / 5;
    if (rows <= statusTop) {
        return;
    }
    statusTop = rows;
    LOGFONTW font = {};
    GetObjectW(timeFont, sizeof(font), &font);
    font.lfHeight = -rows;
    DeleteObject(timeFont);
    timeFont = CreateFontIndirectW(&font);
}

// A face renders each glyph the first time it measures or draws it, and keeps it. Measured here, the characters
// a clock can come to show in a game are kept before it starts, so a digit seen first at the tick (the hourglass
// gaining time, a delay counting down) costs the tick no allocation.
static void KeepGlyphs(HDC dc, HFONT font, LPCWSTR text)
{
    if (!font || !text) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, (int)TextLength(text), &size);
    SelectObject(dc, old);
}

static void KeepBoardGlyphs(HDC dc)
{
    KeepGlyphs(dc, timeFont, u"0123456789:.-");
    KeepGlyphs(dc, statusFont, u"0123456789:.-+/ ");
    static const UINT statusFormats[] = {IDS_MOVE_FORMAT, IDS_MOVE_FORMAT_SHORT, IDS_DELAY_FORMAT, IDS_SIDE_MOVE,
                                         IDS_SIDE_TO_STAGE, IDS_SIDE_PERIODS, IDS_SIDE_BLOCK, IDS_SIDE_PENALTY};
    for (UINT id : statusFormats) {
        KeepGlyphs(dc, statusFont, ProgramText(id));
    }
}

void FitBoardFonts(HDC dc)
{
    GrowLandscapeTime();
    ChooseStatusLeft(dc);
    // The status line first: where it must share a short half, the time's rows end where it starts.
    FitStatusFont(dc);
    FitTimeFont(dc, GameTimeChars());
    // Side by side the status line and the knight start right below the time as it was made.
    if (boardLandscape && timeBoxHeight + BoardPixels(KNIGHT_INSET) < statusTop) {
        statusTop = timeBoxHeight + BoardPixels(KNIGHT_INSET);
    }
    FitControlFont(dc);
    PlaceParts();
    KeepBoardGlyphs(dc);
}

// The time's box and brush of a side, by the half it is drawn in.
static INT SideOfRect(const RECT* rect)
{
    return rect == &rectA || rect == &boardSides[SIDE_A].time ? SIDE_A : SIDE_B;
}

void DrawTimeOver(HDC dc, const RECT* half, LPCWSTR text)
{
    // The part of the widest time left of this one: a shorter text leaves nothing of a longer one behind.
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, (int)TextLength(text), &size);
    RECT strip = {half->right - timeBoxWidth, half->top, half->right - size.cx, half->top + size.cy};
    if (strip.right > strip.left) {
        FillRect(dc, &strip, SideOfRect(half) == SIDE_A ? brushA : brushB);
    }
    DrawTextW(dc, text, -1, (RECT*)half, DT_RIGHT);
}

// A turned context starts with the platform's defaults: the time's font, colours and mode come along.
static void CarryTextState(HDC from, HDC to, HFONT font)
{
    if (from == to) {
        return;
    }
    SelectObject(to, font);
    SetTextColor(to, GetTextColor(from));
    SetBkColor(to, GetBkColor(from));
    SetBkMode(to, GetBkMode(from));
}

// The half's edge is drawn after its time (PaintStatus): the time's box, which reaches into the edge, is kept
// inside it, so that a tick does not change the edge's pixels only to have them drawn back.
#define HALF_EDGE 2

void DrawSideTime(HDC dc, INT side, LPCWSTR text)
{
    HDC sideDc = BeginSideDc(dc, side);
    CarryTextState(dc, sideDc, timeFont);
    const RECT& frame = boardSides[side].frame;
    INT saved = SaveDC(sideDc);
    IntersectClipRect(sideDc, frame.left + HALF_EDGE, frame.top + HALF_EDGE, frame.right - HALF_EDGE,
                      frame.bottom - HALF_EDGE);
    DrawTimeOver(sideDc, &boardSides[side].time, text);
    RestoreDC(sideDc, saved);
    EndSideDc(dc, sideDc);
}

// Before the start tap, the coming game's control in side A's half, on the rows its status line will take: the
// other texts are all in side B's half then.
static void PaintControlDescription(HDC dc)
{
    if (!gameState.awaitingStart || !controlFont) {
        return;
    }
    HDC sideDc = BeginSideDc(dc, SIDE_A);
    SelectObject(sideDc, controlFont);
    SetTextColor(sideDc, HalfTextColor(TRUE, FALSE));
    SetBkMode(sideDc, TRANSPARENT);
    WCHAR text[CONTROL_TEXT_SIZE];
    LONG row = ControlRowHeight();
    const RECT& status = boardSides[SIDE_A].status;
    RECT line = {status.left, status.top, status.right, status.top + row};
    for (int i = 0; i < 2 && row > 0; ++i) {
        if (DescribeControl(i, text)) {
            ExtTextOutW(sideDc, line.left, line.top, ETO_CLIPPED, &line, text, TextLength(text), nullptr);
        }
        line.top += row;
        line.bottom += row;
    }
    EndSideDc(dc, sideDc);
}

INT PicturePixels(INT pixels, INT loadedDpi)
{
    return loadedDpi > 0 ? pixels * boardDpi / loadedDpi : BoardPixels(pixels);
}

BOOL DrawKeyedBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key, INT loadedDpi)
{
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    INT width = PicturePixels(info.bmWidth, loadedDpi);
    INT height = PicturePixels(info.bmHeight, loadedDpi);
    return TransparentImage(dc, x, y, width, height, bitmap, 0, 0, info.bmWidth, info.bmHeight, key);
}

// One half: its fill, knight and time, in its own frame. The time is black while the side runs, else grey; both
// halves take the background mode side A's time leaves, opaque only while side A runs.
static void PaintHalf(HDC dc, INT side, LPCWSTR text)
{
    const SideLayout& layout = boardSides[side];
    HDC sideDc = BeginSideDc(dc, side);
    FillRect(sideDc, &layout.frame, side == SIDE_A ? brushA : brushB);
    DrawKeyedBitmap(sideDc, side == SIDE_A ? knightLightBitmap : knightDarkBitmap, layout.knight.x, layout.knight.y,
                    KEY_RED, pictureDpi);
    SelectObject(sideDc, timeFont);
    SetBkColor(sideDc, HalfColor(side == SIDE_A));
    SetTextColor(sideDc, HalfTextColor(side == SIDE_A, gameState.activeSide == side));
    SetBkMode(sideDc, gameState.activeSide == 1 ? OPAQUE : TRANSPARENT);
    DrawTextW(sideDc, text, -1, (RECT*)&layout.time, DT_RIGHT);
    EndSideDc(dc, sideDc);
}

// Leaves font, colours and background mode changed: every caller releases the context right afterwards.
void PaintBoard(HDC dc)
{
    MatchSideBrushes();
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
    PaintHalf(dc, SIDE_A, text);
    PaintHalf(dc, SIDE_B, textB);
    SelectObject(dc, timeFont);

    PaintControlDescription(dc);
    PaintStatus(dc);
}

// The fonts are made again from their points at the screen's dpi and fitted to the new halves.
void RelayOutBoard(HWND window)
{
    HDC dc = GetDC(window);
    DeleteObject(timeFont);
    DeleteObject(statusFont);
    if (controlFont) {
        DeleteObject(controlFont);
    }
    LOGFONTW font = {};
    LayOutHalves(window);
    CreateTimeFont(dc, &font);
    CreateStatusFont(dc, &font);
    CreateControlFont(dc, &font);
    FitBoardFonts(dc);
    ReleaseDC(window, dc);
}

LRESULT OnBoardResized(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    // Before the first set-up there is nothing to lay out again.
    if (!timeFont) {
        return 0;
    }
    if (client.right == boardClient.right && client.bottom == boardClient.bottom && boardDpi == GetDeviceCaps(nullptr, LOGPIXELSY)) {
        return 0;
    }
    RelayOutBoard(window);
    return 0;
}

LRESULT OnFaceToFace(HWND window)
{
    DWORD on = faceToFace ? 0 : 1;
    AccessSettingDword(u"FaceToFace", &on, 1);
    RelayOutBoard(window);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}
