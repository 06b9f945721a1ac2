// SPDX-License-Identifier: MIT
// Taps that switch the clocks, the quarter-second tick that charges the running side, and the pause.
#include <win/platform.h>

#include "clock.h"
#include "display.h"
#include "keep_awake.h"
#include "shell.h"

static void PlayResourceSound(LPCWSTR name)
{
    PlaySoundW(name, appInstance, SND_RESOURCE | SND_ASYNC);
}

// Both bounds count, so each half takes one row more than it paints: the row where the halves meet, and the first
// row of the strip below side B.
static BOOL TapHitsArmedHalf(UINT y)
{
    const RECT& armed = gameState.activeSide == 1 ? rectA : rectB;
    LONG row = (LONG)y;
    return armed.top <= row && row <= armed.bottom;
}

static void StartClockTimer(HWND window)
{
    gameState.clockTimerId = SetTimer(window, IDT_CLOCK, CLOCK_PERIOD_MS, nullptr);
    gameState.tickBase = GetTickCount();
}

void StopGameTimers(HWND window)
{
    if (gameState.clockTimerId) {
        KillTimer(window, gameState.clockTimerId);
        gameState.clockTimerId = 0;
    }
    if (gameState.keepAwakeTimerId) {
        KillTimer(window, gameState.keepAwakeTimerId);
        gameState.keepAwakeTimerId = 0;
    }
}

LRESULT OnTap(HWND window, UINT y)
{
    // Every stylus-down restarts the heart's blink, accepted or not.
    gameState.heartPhase = 0;
    if (gameState.paused) {
        return 0;
    }
    if (!TapHitsArmedHalf(y)) {
        return 0;
    }
    if (gameState.awaitingStart) {
        gameState.awaitingStart = 0;
        ArmKeepAwake(window);
    }
    // The stopping side's unfinished second is charged to nobody; the starting side begins a fresh one.
    gameState.tickBase = GetTickCount();
    if (gameState.remainingA <= 0 || gameState.remainingB <= 0) {
        return 0;
    }

    gameState.activeSide = !gameState.activeSide;
    if (gameState.activeSide) {
        PlayResourceSound(u"IDR_PUSH");
        gameState.moveNumberA += 1;
    } else {
        PlayResourceSound(u"IDR_POP");
        gameState.moveNumberB += 1;
    }
    gameState.revealCount = 0;

    HDC dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);

    // At the start tap, or again after the timer failed to start.
    if (gameState.clockTimerId == 0) {
        StartClockTimer(window);
    }
    return 0;
}

// Redraws the running side's time over the old one; the opaque background covers the previous text.
static void DrawRunningTime(HDC dc, RECT* half, LPCWSTR text)
{
    DrawTextW(dc, text, -1, half, DT_RIGHT);
}

LRESULT OnClockTick(HWND window)
{
    HDC dc = GetDC(window);

    // While paused the base follows the clock, so nothing is charged and no game can end.
    if (gameState.paused) {
        gameState.tickBase = GetTickCount();
    }
    // Unsigned, so the tick counter's wrap-around does not disturb the count.
    DWORD elapsed = (GetTickCount() - gameState.tickBase) / 1000;

    INT* remaining = nullptr;
    RECT* half = nullptr;
    if (gameState.activeSide) {
        gameState.remainingA -= (INT)elapsed;
        SetBkColor(dc, COLOR_SIDE_A);
        remaining = &gameState.remainingA;
        half = &rectA;
    } else {
        gameState.remainingB -= (INT)elapsed;
        SetBkColor(dc, COLOR_SIDE_B);
        remaining = &gameState.remainingB;
        half = &rectB;
    }
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, COLOR_TEXT);

    // Only whole seconds move the base; the fraction carries over to the next tick.
    if (elapsed > 0) {
        gameState.tickBase += elapsed * 1000;
    }

    SelectObject(dc, timeFont);
    INT hours = 0;
    INT minutes = 0;
    INT seconds = 0;
    if (SecondsToHms(hours, minutes, seconds, *remaining)) {
        WCHAR text[TIME_TEXT_SIZE];
        wsprintfW(text, TIME_FORMAT, hours, minutes, seconds);
        DrawRunningTime(dc, half, text);
    } else {
        gameState.gameOver = 1;
        gameState.revealCount = 0;
        DrawRunningTime(dc, half, u"0:00:00");
        // keepAwake keeps its value until the teardown.
        StopGameTimers(window);
    }

    PaintStatus(dc);
    // The ending tick stops the clock timer, so this plays once per game.
    if (gameState.gameOver == 1 && gameState.silentGameOver == 0) {
        PlayResourceSound(u"IDR_GAMEOVER");
    }
    ReleaseDC(window, dc);
    return 0;
}

// Neither timer stops: the clock ticks on through a pause and charges nothing, the keep-awake timer runs on.
LRESULT TogglePause(HWND window)
{
    HDC dc = GetDC(window);
    gameState.paused = !gameState.paused;
    if (gameState.paused) {
        PlaySoundW(u"\\windows\\type.wav", nullptr, SND_ASYNC);
    } else {
        PlaySoundW(u"\\windows\\online.wav", nullptr, SND_ASYNC);
    }
    PaintStatus(dc);
    ReleaseDC(window, dc);
    return 0;
}
