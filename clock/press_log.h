// SPDX-License-Identifier: MIT
// The game's presses: what undo restores. Each is also written into the game record (game_record.h).
#pragma once

#include <win/platform.h>

#include "game_state.h"

#define PRESS_START 0       // the start tap
#define PRESS_MOVE 1        // a press that ends a move
#define PRESS_CORRECTION 2  // a clock set by hand in the Adjust clocks dialog
#define PRESS_FLAG 3        // the running side's time ran out

struct PressEntry {
    GameState before;  // the game just before the press
    DWORD pressTick;   // GetTickCount at the press
    DWORD gameTime;    // GameTime at the press
    BYTE kind;
    BYTE side;         // 1: side A
    INT move;
    DWORD usedMs;      // time used on the move
    INT leftMs;        // the side's time after the press
    DWORD recordAt;    // where its line begins in the record being written; 0: not written
};

// The press log holds this many entries; later presses are still played and recorded, but not logged, and undo
// stops.
#define MAX_PRESSES 2000

extern PressEntry pressLog[MAX_PRESSES];
extern INT pressCount;

// The ms the game has run unpaused since its set-up, at tick count `now`.
DWORD GameTime(DWORD now);
// A new game: nothing logged, nothing written, the start time not yet taken.
void ClearPressLog(void);
// Logs an accepted press (or the start tap) made from the game `before`; the side's time after it is read from
// gameState. The start tap also takes the record's start time.
void LogPress(const GameState& before, DWORD now, BYTE kind, BYTE side, INT move);
// Logs each side's clock as corrected by hand; undo goes no further back than this.
void LogCorrection(void);
// Takes back the last logged press, which the record keeps marked undone; FALSE when there is none to take back.
BOOL PopPress(PressEntry* entry);
// Finishes the record of a game whose start tap stands, once: at its end (`flagged`), or when it is replaced or
// the program exits. Defined with the record, in game_record.cpp.
void WriteGameRecord(BOOL flagged);
