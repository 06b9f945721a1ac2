// SPDX-License-Identifier: MIT
// The time controls: each side's own time, Fischer increment, Bronstein and simple delay, the second stage, and
// their millisecond accounting. Sudden death keeps its whole-second accounting in game_play.cpp.
#include <win/platform.h>

#include "game_state.h"
#include "time_control.h"
#include "shell.h"
#include "resource.h"

BOOL IsExactControl(void)
{
    return gameState.timeControl != TC_SUDDEN_DEATH;
}

// Whole seconds rounded up, so a clock reads 0:00:00 only once its time is used up.
static INT SecondsRoundedUp(INT ms)
{
    return ms <= 0 ? 0 : (INT)(((int64_t)ms + 999) / 1000);
}

static INT AddClamped(INT ms, int64_t gain)
{
    int64_t sum = (int64_t)ms + gain;
    return sum > MAX_CLOCK_MS ? MAX_CLOCK_MS : (INT)sum;
}

void SetUpTimeControl(void)
{
    INT minutesB = gameState.playMinutesB > 0 ? gameState.playMinutesB : gameState.playMinutes;
    gameState.timeControl = gameState.nextTimeControl;
    // Sudden death plays no increment, whatever is stored for the other modes.
    gameState.incrementMs = gameState.timeControl == TC_SUDDEN_DEATH ? 0 : gameState.nextIncrementSeconds * 1000;
    gameState.incrementFromMove1 = gameState.nextIncrementFromMove1;
    gameState.stage2Moves = gameState.nextStage2Minutes > 0 ? gameState.nextStage2Moves : 0;
    gameState.stage2Ms = gameState.stage2Moves > 0 ? gameState.nextStage2Minutes * 60000 : 0;
    gameState.exactA = gameState.playMinutes * 60000;
    gameState.exactB = minutesB * 60000;
    gameState.remainingA = gameState.playMinutes * 60;
    gameState.remainingB = minutesB * 60;
    gameState.delayLeft = 0;
    gameState.turnUsed = 0;
    gameState.turnWaited = 0;
    gameState.controlShown =
        gameState.timeControl != TC_SUDDEN_DEATH || gameState.stage2Moves > 0 || minutesB != gameState.playMinutes;
}

void ChangeTimeControl(BYTE mode, INT incrementMs)
{
    if (mode == gameState.timeControl && incrementMs == gameState.incrementMs) {
        return;
    }
    if (!IsExactControl()) {
        // Sudden death keeps whole seconds only; the exact times start from them.
        gameState.exactA = gameState.remainingA * 1000;
        gameState.exactB = gameState.remainingB * 1000;
    }
    gameState.timeControl = mode;
    gameState.incrementMs = mode == TC_SUDDEN_DEATH ? 0 : incrementMs;
    // The running turn goes on under the new control with what it has used so far and no delay left to wait; the
    // next press gains the new increment, the next turn waits the new delay.
    gameState.delayLeft = 0;
    gameState.remainingA = SecondsRoundedUp(gameState.exactA);
    gameState.remainingB = SecondsRoundedUp(gameState.exactB);
    gameState.controlShown = 1;
}

void ChargeExactTime(DWORD now)
{
    // Unsigned, so the tick counter's wrap-around does not disturb the count.
    DWORD elapsed = now - gameState.tickBase;
    gameState.tickBase = now;
    if (gameState.delayLeft > 0) {
        DWORD waited = elapsed < (DWORD)gameState.delayLeft ? elapsed : (DWORD)gameState.delayLeft;
        gameState.delayLeft -= (INT)waited;
        gameState.turnWaited += (INT)waited;
        elapsed -= waited;
    }
    INT& exact = gameState.activeSide ? gameState.exactA : gameState.exactB;
    INT charged = elapsed >= (DWORD)exact ? exact : (INT)elapsed;
    if (exact <= 0) {
        charged = 0;
    }
    exact -= charged;
    gameState.turnUsed = AddClamped(gameState.turnUsed, charged);
    gameState.remainingA = SecondsRoundedUp(gameState.exactA);
    gameState.remainingB = SecondsRoundedUp(gameState.exactB);
}

BOOL RunningTimeUsedUp(void)
{
    return (gameState.activeSide ? gameState.exactA : gameState.exactB) <= 0;
}

void CreditPress(void)
{
    BOOL sideA = gameState.activeSide == 1;
    // The move this press ends is the side's own move number, also after a correction of either number.
    INT presses = sideA ? gameState.moveNumberA : gameState.moveNumberB;
    int64_t gain = 0;
    if (gameState.timeControl == TC_FISCHER && !gameState.incrementFromMove1) {
        gain = gameState.incrementMs;
    } else if (gameState.timeControl == TC_BRONSTEIN) {
        gain = gameState.turnUsed < gameState.incrementMs ? gameState.turnUsed : gameState.incrementMs;
    }
    if (gameState.stage2Moves > 0 && presses == gameState.stage2Moves) {
        gain += gameState.stage2Ms;
    }
    if (gain == 0) {
        return;
    }
    if (!IsExactControl()) {
        // Sudden death counts whole seconds; only a stage gives time.
        INT& seconds = sideA ? gameState.remainingA : gameState.remainingB;
        seconds = AddClamped(seconds * 1000, gain) / 1000;
        return;
    }
    INT& exact = sideA ? gameState.exactA : gameState.exactB;
    exact = AddClamped(exact, gain);
    gameState.remainingA = SecondsRoundedUp(gameState.exactA);
    gameState.remainingB = SecondsRoundedUp(gameState.exactB);
}

void BeginTurn(void)
{
    gameState.turnUsed = 0;
    gameState.turnWaited = 0;
    gameState.delayLeft = gameState.timeControl == TC_SIMPLE_DELAY ? gameState.incrementMs : 0;
}

void CreditTurnStart(void)
{
    if (gameState.timeControl != TC_FISCHER || !gameState.incrementFromMove1 || gameState.incrementMs == 0) {
        return;
    }
    INT& exact = gameState.activeSide ? gameState.exactA : gameState.exactB;
    exact = AddClamped(exact, gameState.incrementMs);
    gameState.remainingA = SecondsRoundedUp(gameState.exactA);
    gameState.remainingB = SecondsRoundedUp(gameState.exactB);
}

DWORD TurnTimeUsed(void)
{
    return (DWORD)gameState.turnUsed + (DWORD)gameState.turnWaited;
}

BOOL DescribeControl(int line, WCHAR* text)
{
    text[0] = 0;
    if (!gameState.controlShown) {
        return FALSE;
    }
    INT seconds = gameState.incrementMs / 1000;
    if (line == 0) {
        switch (gameState.timeControl) {
        case TC_FISCHER:
            wsprintfW(text, ProgramText(IDS_CONTROL_FISCHER), seconds);
            break;
        case TC_BRONSTEIN:
            wsprintfW(text, ProgramText(IDS_CONTROL_BRONSTEIN), seconds);
            break;
        case TC_SIMPLE_DELAY:
            wsprintfW(text, ProgramText(IDS_CONTROL_SIMPLE_DELAY), seconds);
            break;
        default:
            wsprintfW(text, u"%s", ProgramText(IDS_CONTROL_SUDDEN_DEATH));
            break;
        }
        return TRUE;
    }
    if (line == 1 && gameState.stage2Moves > 0) {
        wsprintfW(text, ProgramText(IDS_CONTROL_STAGE2), gameState.stage2Moves, gameState.stage2Ms / 60000);
        return TRUE;
    }
    return FALSE;
}
