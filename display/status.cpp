// SPDX-License-Identifier: MIT
// The status line of the running half: edges, turn marker, low-time heart and status text.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "palette.h"
#include "shell.h"
#include "resource.h"

// The move text is typed out one character per call over a cycle of this many calls.
#define REVEAL_CYCLE 14
#define MOVE_TEXT_SIZE 50


static UINT TextLength(LPCWSTR text)
{
    UINT length = 0;
    while (text[length]) {
        ++length;
    }
    return length;
}

static void DrawStatusText(HDC dc, RECT* statusRect, LPCWSTR text, UINT count)
{
    ExtTextOutW(dc, statusRect->left, statusRect->top, ETO_OPAQUE | ETO_CLIPPED, statusRect, text, count, nullptr);
}

// Blinks while the running side has less than a minute: drawn on one call, erased on the next.
static void PaintHeart(HDC dc, const SideLayout& running, HBRUSH runningBrush)
{
    RECT indicatorBox = running.heartBox;
    // Reduced motion: the heart stands, drawn where it first appears, for as long as the time is low.
    if (gameState.lowTime && reducedMotion) {
        FillRect(dc, &indicatorBox, runningBrush);
        DrawKeyedBitmap(dc, heartBitmap, running.heart.x, running.heart.y, KEY_WHITE, pictureDpi);
        return;
    }
    if (gameState.lowTime && gameState.heartPhase == 1) {
        gameState.heartPhase = 0;
        FillRect(dc, &indicatorBox, runningBrush);
    } else if (gameState.lowTime) {
        gameState.heartPhase = 1;
        INT x = running.heart.x + BoardPixels(22 + gameState.revealCount % 2) - BoardPixels(22);
        DrawKeyedBitmap(dc, heartBitmap, x, running.heart.y, KEY_WHITE, pictureDpi);
    } else {
        FillRect(dc, &indicatorBox, runningBrush);
    }
}

// The format follows moveNumberA whichever side runs: it equals the number on screen while B runs.
static void PaintMoveText(HDC dc, RECT* statusRect)
{
    // Each format ends in 13 spaces, so the reveal count (at most 13) never runs past the text.
    LPCWSTR format = ProgramText(gameState.moveNumberA > 999 ? IDS_MOVE_FORMAT_SHORT : IDS_MOVE_FORMAT);
    INT number = gameState.activeSide == 1 ? gameState.moveNumberA : gameState.moveNumberB;
    WCHAR text[MOVE_TEXT_SIZE];
    wsprintfW(text, format, number);
    // Reduced motion: the whole text at once, as the reveal's last step shows it.
    UINT shown = reducedMotion ? (UINT)(REVEAL_CYCLE - 1) : (UINT)gameState.revealCount;
    DrawStatusText(dc, statusRect, text, shown);
    gameState.revealCount += 1;
}

// A simple delay still being waited stands in the move text's place; the move text types out after it.
static BOOL DelayShown(void)
{
    return gameState.timeControl == TC_SIMPLE_DELAY && gameState.delayLeft > 0 && !gameState.gameOver;
}

static void PaintDelay(HDC dc, RECT* statusRect)
{
    WCHAR text[MOVE_TEXT_SIZE];
    INT count = wsprintfW(text, ProgramText(IDS_DELAY_FORMAT), (gameState.delayLeft + 999) / 1000);
    DrawStatusText(dc, statusRect, text, (UINT)count);
    gameState.revealCount = 0;
}

// The notice on show, or null. Its timer has a callback, so its expiry never reaches the window procedure as a
// clock tick.
static LPCWSTR statusNotice;

static void CALLBACK EndStatusNotice(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    (void)message;
    (void)time;
    KillTimer(window, id);
    statusNotice = nullptr;
    HDC dc = GetDC(window);
    PaintStatus(dc);
    ReleaseDC(window, dc);
}

void ShowStatusNotice(HWND window, LPCWSTR text, UINT milliseconds)
{
    statusNotice = text;
    SetTimer(window, IDT_STATUS_NOTICE, milliseconds, EndStatusNotice);
    HDC dc = GetDC(window);
    PaintStatus(dc);
    ReleaseDC(window, dc);
}

// The status text of the running side, in its frame.
static void PaintStatusText(HDC dc, const SideLayout& running)
{
    RECT statusRect = running.status;
    if (statusNotice) {
        INT length = 0;
        while (statusNotice[length]) {
            ++length;
        }
        DrawStatusText(dc, &statusRect, statusNotice, (UINT)length);
        return;
    }
    // Paused hides every other text and holds the reveal where it stands.
    if (gameState.paused) {
        DrawStatusText(dc, &statusRect, ProgramText(IDS_PAUSED), TextLength(ProgramText(IDS_PAUSED)));
        return;
    }
    if (gameState.awaitingStart) {
        DrawStatusText(dc, &statusRect, ProgramText(IDS_PRESS_TO_START), TextLength(ProgramText(IDS_PRESS_TO_START)));
    } else if (DelayShown()) {
        PaintDelay(dc, &statusRect);
    } else {
        PaintMoveText(dc, &statusRect);
    }
    if (gameState.gameOver) {
        DrawStatusText(dc, &statusRect, ProgramText(IDS_GAME_OVER), TextLength(ProgramText(IDS_GAME_OVER)));
    }
    PaintRunningControlStatus(dc, statusRect);
}

void PaintStatus(HDC dc)
{
    gameState.revealCount = gameState.revealCount % REVEAL_CYCLE;
    BOOL sideARuns = gameState.activeSide == 1;
    INT side = sideARuns ? SIDE_A : SIDE_B;
    const SideLayout& running = boardSides[side];
    RECT* idle = sideARuns ? &rectB : &rectA;

    SelectObject(dc, statusFont);
    SetTextColor(dc, RunningTextColor());
    DrawEdge(dc, sideARuns ? &rectA : &rectB, EDGE_RAISED, BF_RECT);
    DrawEdge(dc, idle, EDGE_SUNKEN, BF_RECT);
    SetBkColor(dc, HalfColor(sideARuns));

    HDC sideDc = BeginSideDc(dc, side);
    if (sideDc != dc) {
        SelectObject(sideDc, statusFont);
        SetTextColor(sideDc, RunningTextColor());
        SetBkColor(sideDc, HalfColor(sideARuns));
    }
    // The marker holds no red, so the whole square is drawn.
    DrawKeyedBitmap(sideDc, turnMarkerBitmap, running.marker.x, running.marker.y, KEY_RED, turnMarkerDpi);
    PaintHeart(sideDc, running, sideARuns ? brushA : brushB);
    PaintStatusText(sideDc, running);
    EndSideDc(dc, sideDc);

    INT idleSide = sideARuns ? SIDE_B : SIDE_A;
    HDC idleDc = BeginSideDc(dc, idleSide);
    SelectObject(idleDc, statusFont);
    PaintIdleControlStatus(idleDc, boardSides[idleSide].status);
    EndSideDc(dc, idleDc);
}
