// SPDX-License-Identifier: MIT
// Ending a game and starting the next one.
#include <win/platform.h>

#include "clock.h"
#include "resource.h"
#include "display.h"
#include "settings_store.h"
#include "time_control.h"
#include "game_record.h"
#include "press_log.h"

void TeardownGame(HWND window)
{
    // A game replaced or left at exit keeps its record.
    WriteGameRecord(FALSE);
    DeleteObject(brushA);
    DeleteObject(brushB);
    DeleteObject(timeFont);
    DeleteObject(statusFont);
    if (controlFont) {
        DeleteObject(controlFont);
        controlFont = nullptr;
    }
    StopGameTimers(window);
    gameState.keepAwake = 0;
    // Cuts off a sound still playing.
    PlaySoundW(nullptr, nullptr, SND_ASYNC);
}

// The set-up runs nested, inside the command that asked for the new game.
void StartNewGame(HWND window)
{
    TeardownGame(window);
    SendMessageW(window, WM_CREATE, 0, 0);
    // A record of the replaced game that could not be kept is said on the new game's status line.
    ShowRecordNotice(window);
    RefreshMoveTimes();
}

// A game the NewGame menu starts at once. Like the fixed-time games, the presets leave the stored settings
// as they are.
struct MenuGame {
    WORD command;
    INT minutes;
    BYTE control;
    INT incrementSeconds;
    INT stage2Moves;
    INT stage2Minutes;
    BYTE incrementFromMove1;
};

static const MenuGame menuGames[] = {
    // The fixed-time games, equal sudden death.
    {IDM_GAME_5, 5, TC_SUDDEN_DEATH, 0, 0, 0, 0},
    {IDM_GAME_15, 15, TC_SUDDEN_DEATH, 0, 0, 0, 0},
    {IDM_GAME_30, 30, TC_SUDDEN_DEATH, 0, 0, 0, 0},
    {IDM_GAME_45, 45, TC_SUDDEN_DEATH, 0, 0, 0, 0},
    // The common controls of club and tournament play, equal for both sides, with the increment added as each
    // move begins, as tournament clocks add it.
    {IDM_PRESET_3_2, 3, TC_FISCHER, 2, 0, 0, 1},
    {IDM_PRESET_5_3, 5, TC_FISCHER, 3, 0, 0, 1},
    {IDM_PRESET_15_10, 15, TC_FISCHER, 10, 0, 0, 1},
    {IDM_PRESET_90_30, 90, TC_FISCHER, 30, 40, 30, 1},
};

BOOL StartMenuGame(HWND window, WORD command)
{
    for (const MenuGame& game : menuGames) {
        if (game.command == command) {
            gameState.playMinutes = game.minutes;
            gameState.playMinutesB = 0;
            gameState.nextTimeControl = game.control;
            gameState.nextIncrementSeconds = game.incrementSeconds;
            gameState.nextStage2Moves = game.stage2Moves;
            gameState.nextStage2Minutes = game.stage2Minutes;
            gameState.nextIncrementFromMove1 = game.incrementFromMove1;
            gameState.nextPlanned = 0;
            StartNewGame(window);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT OnPlaySetupGame(HWND window)
{
    // The stored play time and control, or 5 minutes of sudden death when none is taken.
    LoadTimeControl();
    StartNewGame(window);
    return 0;
}
