// SPDX-License-Identifier: MIT
// The game record, the set-up of a game and the conversion of remaining seconds.
#include <win/platform.h>

#include "game_state.h"
#include "clock.h"
#include "display.h"
#include "palette.h"
#include "settings_store.h"
#include "time_control.h"
#include "press_log.h"
#include "spoken_clock.h"
#include "accessible_board.h"

// activeSide and awaitingStart never show at these values: the first set-up overwrites both.
GameState gameState = {
    5,  // playMinutes
    0,  // remainingA
    0,  // remainingB
    1,  // activeSide
    1,  // awaitingStart
    0,  // gameOver
    0,  // paused
    0,  // tickBase
    0,  // clockTimerId
    0,  // moveNumberA
    0,  // moveNumberB
    0,  // lowTime
    0,  // revealCount
    0,  // heartPhase
    0,  // silentGameOver
    0,  // keepAwake
    0,  // keepAwakeTimerId
    0,  // playMinutesB
    0,  // nextTimeControl
    0,  // nextIncrementSeconds
    0,  // nextStage2Moves
    0,  // nextStage2Minutes
    0,  // timeControl
    0,  // showTenths
    0,  // controlShown
    0,  // incrementMs
    0,  // stage2Moves
    0,  // stage2Ms
    0,  // exactA
    0,  // exactB
    0,  // delayLeft
    0,  // turnUsed
    0,  // pausedTotal
    0,  // pausedSince
    0,  // turnStart
    0,  // nextIncrementFromMove1
    0,  // incrementFromMove1
    0,  // turnWaited
    0,  // nextPlanned
    0,  // planned
    {},  // sides
    0,  // lowTimeWarning
    {},  // warnedSecond
};

// A stored DisableGameOverSound of exactly 1 silences this game's end.
static void ReadSilentGameOver(void)
{
    gameState.silentGameOver = 0;
    if (IsOptionStored(u"DisableGameOverSound")) {
        gameState.silentGameOver = 1;
    }
}

LRESULT ResetGame(HWND window)
{
    LOGFONTW font = {};

    // Both clocks, as the control of this set-up gives them.
    SetUpTimeControl();
    // A game set up while paused begins paused: its game time stands from here.
    gameState.pausedTotal = 0;
    gameState.pausedSince = GetTickCount();
    gameState.turnStart = 0;
    ClearPressLog();
    gameState.moveNumberB = 0;
    gameState.moveNumberA = 0;
    gameState.activeSide = 0;
    gameState.tickBase = 0;
    gameState.gameOver = 0;
    gameState.awaitingStart = 1;
    StopClockTimer(window);

    HDC dc = GetDC(window);
    LayOutHalves(window);
    ChoosePalette();
    CreateSideBrushes();
    CreateTimeFont(dc, &font);
    ReadSilentGameOver();
    ReadSpeechOptions();
    gameState.showTenths = IsOptionStored(u"ShowTenths") ? 1 : 0;
    gameState.lowTimeWarning = IsOptionStored(u"LowTimeWarning") ? 1 : 0;
    gameState.warnedSecond[0] = gameState.remainingB;
    gameState.warnedSecond[1] = gameState.remainingA;
    CreateStatusFont(dc, &font);
    CreateControlFont(dc, &font);
    FitBoardFonts(dc);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    PublishHalves(window, TRUE);
    return 0;
}

// A clock of a control of stages: time left, time over ("-0:01:12") or the time counted up.
static BOOL FormatPlannedTime(WCHAR* text, INT exact)
{
    INT shown = PlannedShownSeconds(exact);
    BOOL countsDown = gamePlan.rule != RULE_COUNT_UP && gamePlan.rule != RULE_UNKNOWN;
    gameState.lowTime = countsDown && exact > 0 && exact < 60000 ? 1 : 0;
    INT tenths = exact <= 0 ? 0 : (exact + 99) / 100;
    if (countsDown && gameState.showTenths && exact > 0 && tenths < 100) {
        wsprintfW(text, u"0:00:%02i.%i", tenths / 10, tenths % 10);
    } else {
        wsprintfW(text, exact < 0 ? u"-" TIME_FORMAT : TIME_FORMAT, shown / 3600, shown / 60 % 60, shown % 60);
    }
    return !PlannedTimeUsedUp(exact);
}

BOOL FormatSideTime(WCHAR* text, INT& remaining, INT exact)
{
    if (gameState.planned) {
        return FormatPlannedTime(text, exact);
    }
    INT hours = 0;
    INT minutes = 0;
    INT seconds = 0;
    BOOL left = SecondsToHms(hours, minutes, seconds, remaining);
    // Tenths rounded up as the seconds are, so 0:00:00.0 never shows on a running clock.
    INT tenths = exact <= 0 ? 0 : (exact + 99) / 100;
    if (IsExactControl() && gameState.showTenths && left && tenths < 100) {
        wsprintfW(text, u"0:00:%02i.%i", tenths / 10, tenths % 10);
    } else {
        wsprintfW(text, TIME_FORMAT, hours, minutes, seconds);
    }
    return left;
}

BOOL SecondsToHms(INT& hours, INT& minutes, INT& seconds, INT& remaining)
{
    INT value = remaining;
    if (value <= 0) {
        hours = minutes = seconds = 0;
        remaining = 0;
        gameState.lowTime = 0;
        return FALSE;
    }
    gameState.lowTime = value < 60 ? 1 : 0;
    seconds = value % 60;
    minutes = ((value - seconds) / 60) % 60;
    hours = ((value - seconds) / 60 - minutes) / 60;
    return TRUE;
}
