// SPDX-License-Identifier: MIT
// The game record: both clocks, the running side, the phase flags, move numbers and animation state.
#pragma once

#include <win/platform.h>

struct GameState {
    INT playMinutes;
    INT remainingA;
    INT remainingB;
    BYTE activeSide;
    BYTE awaitingStart;
    BYTE gameOver;
    BYTE paused;
    DWORD tickBase;
    UINT_PTR clockTimerId;
    INT moveNumberA;
    INT moveNumberB;
    BYTE lowTime;
    INT revealCount;
    BYTE heartPhase;
    BYTE silentGameOver;
    BYTE keepAwake;
    UINT_PTR keepAwakeTimerId;
};

extern GameState gameState;

#define IDT_CLOCK 99
#define IDT_KEEP_AWAKE 98

// The shown form of a remaining time; at most 8 characters for any valid play time.
#define TIME_FORMAT u"%1i:%02i:%02i"
#define TIME_TEXT_SIZE 20

// The main window's WM_CREATE handler: sets up a new game and paints it. Reads neither message parameter.
LRESULT ResetGame(HWND window);
// Splits `remaining` into hours, minutes and seconds and sets lowTime; FALSE (and the field 0) when no time is left.
BOOL SecondsToHms(INT& hours, INT& minutes, INT& seconds, INT& remaining);
