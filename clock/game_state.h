// SPDX-License-Identifier: MIT
// The game record: both clocks, the running side, the phase flags, move numbers and animation state.
#pragma once

#include <win/platform.h>

// Where one side stands in a control of stages.
struct SideControl {
    BYTE stage;     // the stage it plays
    BYTE overtime;  // 1: past its last stage's time (byo-yomi's periods, a Canadian block, Scrabble's time over)
    INT stageEnd;   // its move that ends the stage; 0: the stage lasts the rest of the game
    INT periods;    // byo-yomi: the periods it has left, the running one included
    INT blockLeft;  // Canadian: the moves left in its block
};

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

    // The time control. The next* fields and playMinutesB are the next set-up's, written by the new-game
    // commands like playMinutes; the others are this game's, from its set-up. All 0: the sudden death of equal
    // whole-second clocks.
    INT playMinutesB;  // side B's play time; 0: as side A
    BYTE nextTimeControl;
    INT nextIncrementSeconds;
    INT nextStage2Moves;
    INT nextStage2Minutes;
    BYTE timeControl;  // TC_SUDDEN_DEATH .. TC_SIMPLE_DELAY
    BYTE showTenths;
    BYTE controlShown;  // 1: the control differs from the equal sudden death and is shown before the start tap
    INT incrementMs;    // the increment (Fischer) or delay (Bronstein, simple delay)
    INT stage2Moves;    // a side gains stage2Ms after its stage2Moves-th press; 0: no second stage
    INT stage2Ms;
    // Modes 1-3 charge milliseconds: the exact times, of which remainingA and remainingB are the whole seconds
    // rounded up.
    INT exactA;
    INT exactB;
    INT delayLeft;  // simple delay: the part of the running turn's delay not yet waited, ms
    INT turnUsed;   // ms charged to the running side in its current turn
    // The game's own time, in ms of the tick counter less the pauses: what the record and the undo measure.
    DWORD pausedTotal;  // ms paused since the set-up
    DWORD pausedSince;  // tick count at which the current pause began
    DWORD turnStart;    // game time at which the running turn began
    // Fischer: 1 adds the increment as a side's clock starts, before each move, as tournament clocks do; 0 after
    // each press.
    BYTE nextIncrementFromMove1;
    BYTE incrementFromMove1;
    INT turnWaited;  // ms of the simple delay waited in the running turn

    // A control of the stored line of text (the `Control` value or a preset), played by its stages and rule: 1
    // while this game plays one, nextPlanned for the next set-up. Then both clocks charge milliseconds, and
    // sides[1] (side A) and sides[0] (side B) say where each side stands in it.
    BYTE nextPlanned;
    BYTE planned;
    SideControl sides[2];
    // LowTimeWarning: 1 sounds a tone as a side's time falls below a minute and at each of its last seconds.
    BYTE lowTimeWarning;
    INT warnedSecond[2];  // the running side's shown second the warning last looked at, by side (1: A)
};

extern GameState gameState;

#define TC_SUDDEN_DEATH 0
#define TC_FISCHER 1
#define TC_BRONSTEIN 2
#define TC_SIMPLE_DELAY 3

#define IDT_CLOCK 99
#define IDT_KEEP_AWAKE 98

// The shown form of a remaining time; at most 8 characters for any valid play time.
#define TIME_FORMAT u"%1i:%02i:%02i"
#define TIME_TEXT_SIZE 20

// The main window's WM_CREATE handler: sets up a new game and paints it. Reads neither message parameter.
LRESULT ResetGame(HWND window);
// Formats a side's time into `text` (TIME_TEXT_SIZE characters) through SecondsToHms, with tenths under 10 s
// when the game shows them; SecondsToHms's result.
BOOL FormatSideTime(WCHAR* text, INT& remaining, INT exact);
// Splits `remaining` into hours, minutes and seconds and sets lowTime; FALSE (and the field 0) when no time is left.
BOOL SecondsToHms(INT& hours, INT& minutes, INT& seconds, INT& remaining);
