// SPDX-License-Identifier: MIT
// Taps that switch the clocks, the quarter-second tick that charges the running side, and the pause.
#include <win/platform.h>

#include "clock.h"
#include "display.h"
#include "palette.h"
#include "keep_awake.h"
#include "shell.h"
#include "time_control.h"
#include "game_record.h"
#include "press_log.h"
#include "resource.h"
#include "spoken_clock.h"
#include "accessible_board.h"

#define UNDONE_NOTICE_MS 2000

static void PlayResourceSound(LPCWSTR name)
{
    PlaySoundW(name, appInstance, SND_RESOURCE | SND_ASYNC);
}

// Both bounds count, so each half takes one row more than it paints: the row where the halves meet, and the first
// row of the strip below side B. Side by side, the columns tell the halves apart the same way.
static BOOL TapHitsArmedHalf(UINT x, UINT y)
{
    const RECT& armed = gameState.activeSide == 1 ? rectA : rectB;
    if (boardLandscape) {
        LONG column = (LONG)x;
        return armed.left <= column && column <= armed.right && (LONG)y <= armed.bottom;
    }
    LONG row = (LONG)y;
    return armed.top <= row && row <= armed.bottom;
}

// Sudden death's whole seconds start counting once the timer runs; the exact controls count from the press, so
// that the start tap's repaint is charged like any other part of the turn.
static void StartClockTimer(HWND window)
{
    gameState.clockTimerId = SetTimer(window, IDT_CLOCK, CLOCK_PERIOD_MS, nullptr);
    if (!IsExactControl()) {
        gameState.tickBase = GetTickCount();
    }
}

void StopClockTimer(HWND window)
{
    if (gameState.clockTimerId) {
        KillTimer(window, gameState.clockTimerId);
        gameState.clockTimerId = 0;
    }
}

void StopGameTimers(HWND window)
{
    StopClockTimer(window);
    StopKeepAwake(window);
}

LRESULT OnTap(HWND window, UINT x, UINT y)
{
    // Every stylus-down restarts the heart's blink, accepted or not.
    gameState.heartPhase = 0;
    if (gameState.paused) {
        return 0;
    }
    if (!TapHitsArmedHalf(x, y)) {
        return 0;
    }
    // The game as it stands before this press, for undo.
    GameState before = gameState;
    BOOL startTap = gameState.awaitingStart;
    if (gameState.awaitingStart) {
        gameState.awaitingStart = 0;
        ArmKeepAwake(window);
    }
    // One instant for the whole press: what the stopping side is charged, where the starting side's turn begins
    // and what the record says.
    DWORD now = GetTickCount();
    // The exact controls charge the pressing side up to the press; a time used up by then ends the game here,
    // as the next tick would, and gains nothing.
    if (IsExactControl() && !startTap && !gameState.gameOver) {
        ChargeExactTime(now);
        if (RunningTimeUsedUp()) {
            return OnClockTick(window);
        }
    }
    // The stopping side's unfinished second is charged to nobody; the starting side begins a fresh one.
    gameState.tickBase = now;
    if (!gameState.planned && (gameState.remainingA <= 0 || gameState.remainingB <= 0)) {
        return 0;
    }
    // A control of stages ends by its rule alone: a clock that counts up or runs past zero goes on.
    if (gameState.planned && gameState.gameOver) {
        return 0;
    }

    if (!startTap) {
        CreditPress();
    }
    gameState.activeSide = !gameState.activeSide;
    if (gameState.activeSide) {
        gameState.moveNumberA += 1;
    } else {
        gameState.moveNumberB += 1;
    }
    // Logged before the new turn begins: the line tells what the stopping side's turn used.
    if (startTap) {
        LogPress(before, now, PRESS_START, 0, 0);
    } else {
        LogPress(before, now, PRESS_MOVE, before.activeSide,
                 before.activeSide ? gameState.moveNumberA : gameState.moveNumberB);
    }
    BeginTurn();
    CreditTurnStart();
    gameState.turnStart = GameTime(now);
    gameState.revealCount = 0;
    RefreshMoveTimes();

    HDC dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    // The click follows the repaint, so that the board never waits for the sound to start.
    PlayResourceSound(gameState.activeSide ? u"IDR_PUSH" : u"IDR_POP");

    // At the start tap, or again after the timer failed to start.
    if (gameState.clockTimerId == 0) {
        StartClockTimer(window);
    }
    ShowRecordNotice(window);
    SpeakPress(before);
    PublishHalves(window, TRUE);
    return 0;
}

// Redraws the running side's time over the old one; the opaque background covers the previous text.
static void DrawRunningTime(HDC dc, RECT* half, LPCWSTR text)
{
    DrawSideTime(dc, half == &rectA ? SIDE_A : SIDE_B, text);
}

// Sudden death's accounting: the whole seconds since tickBase; the fraction carries over to the next tick.
static void ChargeWholeSeconds(void)
{
    // Unsigned, so the tick counter's wrap-around does not disturb the count.
    DWORD elapsed = (GetTickCount() - gameState.tickBase) / 1000;
    INT& remaining = gameState.activeSide ? gameState.remainingA : gameState.remainingB;
    // The turn's charge counts no more than the time there was, so a flag's turn used exactly what was left.
    INT charged = remaining <= 0 ? 0 : ((DWORD)remaining < elapsed ? remaining : (INT)elapsed);
    gameState.turnUsed += charged * 1000;
    remaining -= (INT)elapsed;
    if (elapsed > 0) {
        gameState.tickBase += elapsed * 1000;
    }
}

// Redraws the clock of the side whose clock does not run.
static void DrawWaitingTime(HDC dc)
{
    BYTE waiting = !gameState.activeSide;
    SetBkColor(dc, waiting ? COLOR_SIDE_A : COLOR_SIDE_B);
    WCHAR text[TIME_TEXT_SIZE];
    FormatSideTime(text, waiting ? gameState.remainingA : gameState.remainingB,
                   waiting ? gameState.exactA : gameState.exactB);
    DrawTimeOver(dc, waiting ? &rectA : &rectB, text);
}

LRESULT OnClockTick(HWND window)
{
    HDC dc = GetDC(window);

    // While paused the base follows the clock, so nothing is charged and no game can end.
    if (gameState.paused) {
        gameState.tickBase = GetTickCount();
    }
    if (IsExactControl()) {
        ChargeExactTime(GetTickCount());
    } else {
        ChargeWholeSeconds();
    }

    SoundLowTime();

    INT* remaining = nullptr;
    INT* exact = nullptr;
    RECT* half = nullptr;
    if (gameState.activeSide) {
        SetBkColor(dc, HalfColor(TRUE));
        remaining = &gameState.remainingA;
        exact = &gameState.exactA;
        half = &rectA;
    } else {
        SetBkColor(dc, HalfColor(FALSE));
        remaining = &gameState.remainingB;
        exact = &gameState.exactB;
        half = &rectB;
    }
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RunningTextColor());

    SelectObject(dc, timeFont);
    WCHAR text[TIME_TEXT_SIZE];
    if (FormatSideTime(text, *remaining, *exact)) {
        DrawRunningTime(dc, half, text);
        SpeakTick();
    } else {
        gameState.gameOver = 1;
        gameState.revealCount = 0;
        DrawRunningTime(dc, half, gameState.planned ? text : u"0:00:00");
        // keepAwake keeps its value until the teardown.
        StopGameTimers(window);
        NoteFlagFall();
        SpeakFlag();
    }

    // The hourglass fills the waiting side's clock as the running one empties.
    if (gameState.planned && gamePlan.rule == RULE_HOURGLASS) {
        DrawWaitingTime(dc);
    }
    PaintStatus(dc);
    // The ending tick stops the clock timer, so this plays once per game.
    if (gameState.gameOver == 1 && gameState.silentGameOver == 0) {
        PlayResourceSound(u"IDR_GAMEOVER");
    }
    ReleaseDC(window, dc);
    // At once for the flag, else as the once-a-second rule allows.
    PublishHalves(window, gameState.gameOver == 1);
    // After the end is on screen and sounding; written once.
    if (gameState.gameOver == 1) {
        WriteGameRecord(TRUE);
        ShowRecordNotice(window);
    }
    return 0;
}

void MarkPause(BYTE paused)
{
    DWORD now = GetTickCount();
    if (paused && !gameState.paused) {
        gameState.pausedSince = now;
    } else if (!paused && gameState.paused) {
        gameState.pausedTotal += now - gameState.pausedSince;
    }
    gameState.paused = paused;
}

// Neither timer stops: the clock ticks on through a pause and charges nothing, the keep-awake timer runs on.
LRESULT TogglePause(HWND window)
{
    // The exact controls charge the running side up to the pause, and count again from the resume; a time used
    // up before the pause ends the game first.
    BOOL running = !gameState.awaitingStart && !gameState.gameOver && gameState.clockTimerId;
    if (IsExactControl() && running && !gameState.paused) {
        ChargeExactTime(GetTickCount());
        if (RunningTimeUsedUp()) {
            OnClockTick(window);
        }
    }
    if (IsExactControl() && gameState.paused) {
        gameState.tickBase = GetTickCount();
    }
    HDC dc = GetDC(window);
    MarkPause(!gameState.paused);
    if (gameState.paused) {
        PlaySoundW(u"\\windows\\type.wav", nullptr, SND_ASYNC);
    } else {
        PlaySoundW(u"\\windows\\online.wav", nullptr, SND_ASYNC);
    }
    PaintStatus(dc);
    ReleaseDC(window, dc);
    SpeakPause();
    PublishHalves(window, TRUE);
    return 0;
}

// The game goes back to the moment before the last press: the restored game's running side is charged the game
// time since then, as if the press had not happened. A fallen flag stands.
LRESULT OnUndoPress(HWND window)
{
    PressEntry entry;
    if (gameState.gameOver || !PopPress(&entry)) {
        return 0;
    }
    DWORD now = GetTickCount();
    // The time the restored running side has not been charged yet: up to the press, and since.
    DWORD uncharged = (entry.pressTick - entry.before.tickBase) + (GameTime(now) - entry.gameTime);
    const GameState& b = entry.before;
    gameState.remainingA = b.remainingA;
    gameState.remainingB = b.remainingB;
    gameState.exactA = b.exactA;
    gameState.exactB = b.exactB;
    gameState.activeSide = b.activeSide;
    gameState.awaitingStart = b.awaitingStart;
    gameState.moveNumberA = b.moveNumberA;
    gameState.moveNumberB = b.moveNumberB;
    gameState.delayLeft = b.delayLeft;
    gameState.turnUsed = b.turnUsed;
    gameState.turnWaited = b.turnWaited;
    gameState.turnStart = b.turnStart;
    gameState.sides[0] = b.sides[0];
    gameState.sides[1] = b.sides[1];
    gameState.revealCount = 0;
    gameState.heartPhase = 0;
    if (gameState.awaitingStart) {
        // Back before the start tap: no clock runs; keep-awake keeps its state.
        gameState.tickBase = 0;
        StopClockTimer(window);
    } else {
        gameState.tickBase = now - uncharged;
        if (IsExactControl()) {
            ChargeExactTime(now);
        } else {
            ChargeWholeSeconds();
        }
    }
    RefreshMoveTimes();
    HDC dc = GetDC(window);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    PublishHalves(window, TRUE);
    // A press taken back is seen by both players.
    ShowStatusNotice(window, ProgramText(IDS_UNDONE), UNDONE_NOTICE_MS);
    ShowRecordNotice(window);
    return 0;
}
