// SPDX-License-Identifier: MIT
// The press log: the game before each press, for undo and the Move times list. Every press also goes into the
// game record as it is made.
#include <win/platform.h>

#include "game_record.h"
#include "press_log.h"
#include "time_control.h"

PressEntry pressLog[MAX_PRESSES];
INT pressCount;

// The presses below this index stand: a correction was made after them.
static INT undoFloor;
// Set once a press found the log full: the last logged press is then not the last press, and undo stops.
static BYTE logFull;

DWORD GameTime(DWORD now)
{
    DWORD paused = gameState.paused ? now - gameState.pausedSince : 0;
    return now - gameState.pausedTotal - paused;
}

void ClearPressLog(void)
{
    PrepareGameRecord();
    pressCount = 0;
    undoFloor = 0;
    logFull = 0;
}

void LogPress(const GameState& before, DWORD now, BYTE kind, BYTE side, INT move)
{
    PressEntry entry;
    entry.before = before;
    entry.pressTick = now;
    entry.gameTime = GameTime(now);
    entry.kind = kind;
    entry.side = side;
    entry.move = move;
    entry.usedMs = kind == PRESS_START ? 0 : entry.gameTime - before.turnStart;
    if (IsExactControl()) {
        entry.leftMs = side ? gameState.exactA : gameState.exactB;
    } else {
        entry.leftMs = (side ? gameState.remainingA : gameState.remainingB) * 1000;
    }
    RecordPress(entry);
    if (pressCount >= MAX_PRESSES) {
        logFull = 1;
        return;
    }
    pressLog[pressCount++] = entry;
}

void LogCorrection(void)
{
    DWORD now = GetTickCount();
    for (BYTE side = 1;; side = 0) {
        LogPress(gameState, now, PRESS_CORRECTION, side, side ? gameState.moveNumberA : gameState.moveNumberB);
        if (side == 0) {
            break;
        }
    }
    undoFloor = pressCount;
}

BOOL PopPress(PressEntry* entry)
{
    if (pressCount <= undoFloor || logFull) {
        return FALSE;
    }
    *entry = pressLog[--pressCount];
    RecordUndone(*entry);
    return TRUE;
}
