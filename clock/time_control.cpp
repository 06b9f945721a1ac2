// SPDX-License-Identifier: MIT
// The time controls: each side's own time, Fischer increment, Bronstein and simple delay, the second stage, and
// their millisecond accounting. Sudden death keeps its whole-second accounting in game_play.cpp.
#include <win/platform.h>

#include "game_state.h"
#include "time_control.h"
#include "control_text.h"
#include "resource.h"
#include "shell.h"

BOOL IsExactControl(void)
{
    return gameState.planned || gameState.timeControl != TC_SUDDEN_DEATH;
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
    gameState.delayLeft = 0;
    gameState.turnUsed = 0;
    gameState.turnWaited = 0;
    gameState.incrementFromMove1 = gameState.nextIncrementFromMove1;
    gameState.planned = 0;
    if (gameState.nextPlanned) {
        SetUpPlannedControl();
        return;
    }
    INT minutesB = gameState.playMinutesB > 0 ? gameState.playMinutesB : gameState.playMinutes;
    gameState.timeControl = gameState.nextTimeControl;
    // Sudden death plays no increment, whatever is stored for the other modes.
    gameState.incrementMs = gameState.timeControl == TC_SUDDEN_DEATH ? 0 : gameState.nextIncrementSeconds * 1000;
    gameState.stage2Moves = gameState.nextStage2Minutes > 0 ? gameState.nextStage2Moves : 0;
    gameState.stage2Ms = gameState.stage2Moves > 0 ? gameState.nextStage2Minutes * 60000 : 0;
    gameState.exactA = gameState.playMinutes * 60000;
    gameState.exactB = minutesB * 60000;
    gameState.remainingA = gameState.playMinutes * 60;
    gameState.remainingB = minutesB * 60;
    gameState.controlShown =
        gameState.timeControl != TC_SUDDEN_DEATH || gameState.stage2Moves > 0 || minutesB != gameState.playMinutes;
}

void ChangeTimeControl(BYTE mode, INT incrementMs)
{
    if (mode == gameState.timeControl && incrementMs == gameState.incrementMs) {
        return;
    }
    if (gameState.planned) {
        ChangePlannedMode(mode, incrementMs);
        gameState.controlShown = 1;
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
    if (gameState.planned) {
        ChargePlannedTime(elapsed);
        return;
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
    if (gameState.planned) {
        return PlannedTimeUsedUp(gameState.activeSide ? gameState.exactA : gameState.exactB);
    }
    return (gameState.activeSide ? gameState.exactA : gameState.exactB) <= 0;
}

void CreditPress(void)
{
    if (gameState.planned) {
        CreditPlannedPress();
        return;
    }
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
    if (gameState.planned) {
        gameState.delayLeft = PlannedTurnDelay();
        return;
    }
    gameState.delayLeft = gameState.timeControl == TC_SIMPLE_DELAY ? gameState.incrementMs : 0;
}

void CreditTurnStart(void)
{
    if (gameState.planned) {
        CreditPlannedTurnStart();
        return;
    }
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

// A control of stages: its line of text (cut short with "..." where longer than the row), then its rule.
static BOOL DescribePlannedControl(int line, WCHAR* text)
{
    if (line == 0) {
        WCHAR whole[CONTROL_LINE_SIZE];
        FormatControlText(&gamePlan, whole, CONTROL_LINE_SIZE);
        INT i = 0;
        for (; whole[i] && i < CONTROL_TEXT_SIZE - 1; i++) {
            text[i] = whole[i];
        }
        text[i] = 0;
        if (whole[i]) {
            text[CONTROL_TEXT_SIZE - 4] = u'.';
            text[CONTROL_TEXT_SIZE - 3] = u'.';
            text[CONTROL_TEXT_SIZE - 2] = u'.';
        }
        return TRUE;
    }
    if (line != 1) {
        return FALSE;
    }
    WCHAR format[CONTROL_TEXT_SIZE];
    UINT ids[] = {IDS_RULE_STAGES, IDS_RULE_BYOYOMI, IDS_RULE_CANADIAN, IDS_RULE_HOURGLASS, IDS_RULE_COUNT_UP,
                  IDS_RULE_SCRABBLE, IDS_RULE_COUNT_UP};
    if (gamePlan.rule == RULE_STAGES && gamePlan.stageCount < 2) {
        return FALSE;
    }
    LoadStringW(appInstance, ids[gamePlan.rule % 7], format, CONTROL_TEXT_SIZE);
    if (gamePlan.rule == RULE_STAGES) {
        wsprintfW(text, format, gamePlan.stageCount);
    } else if (gamePlan.rule == RULE_BYOYOMI) {
        wsprintfW(text, format, gamePlan.periods, gamePlan.overtimeMs / 1000);
    } else if (gamePlan.rule == RULE_CANADIAN) {
        wsprintfW(text, format, gamePlan.blockMoves, gamePlan.overtimeMs / 1000);
    } else {
        wsprintfW(text, u"%s", format);
    }
    return TRUE;
}

BOOL DescribeControl(int line, WCHAR* text)
{
    text[0] = 0;
    if (!gameState.controlShown) {
        return FALSE;
    }
    if (gameState.planned) {
        return DescribePlannedControl(line, text);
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
