// SPDX-License-Identifier: MIT
// The game record, the set-up of a game and the conversion of remaining seconds.
#include <win/platform.h>

#include "game_state.h"
#include "display.h"
#include "settings_store.h"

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

    gameState.remainingA = gameState.remainingB = gameState.playMinutes * 60;
    gameState.moveNumberB = 0;
    gameState.moveNumberA = 0;
    gameState.activeSide = 0;
    gameState.tickBase = 0;
    gameState.gameOver = 0;
    gameState.awaitingStart = 1;
    if (gameState.clockTimerId) {
        KillTimer(window, gameState.clockTimerId);
        gameState.clockTimerId = 0;
    }

    HDC dc = GetDC(window);
    LayOutHalves(window);
    CreateSideBrushes();
    CreateTimeFont(dc, &font);
    ReadSilentGameOver();
    CreateStatusFont(dc, &font);
    PaintBoard(dc);
    ReleaseDC(window, dc);
    return 0;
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
