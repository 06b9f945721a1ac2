// SPDX-License-Identifier: MIT
// Ending a game and starting the next one.
#include <win/platform.h>

#include "clock.h"
#include "resource.h"
#include "display.h"
#include "settings_store.h"

void TeardownGame(HWND window)
{
    DeleteObject(brushA);
    DeleteObject(brushB);
    DeleteObject(timeFont);
    DeleteObject(statusFont);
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
}

struct FixedTimeGame {
    WORD command;
    INT minutes;
};

// The menu's fixed-time games; they leave the stored play time as it is.
static const FixedTimeGame fixedTimeGames[] = {
    {IDM_GAME_5, 5},
    {IDM_GAME_15, 15},
    {IDM_GAME_30, 30},
    {IDM_GAME_45, 45},
};

static LRESULT StartFixedTimeGame(HWND window, WORD command)
{
    for (const FixedTimeGame& game : fixedTimeGames) {
        if (game.command == command) {
            gameState.playMinutes = game.minutes;
            StartNewGame(window);
            return 0;
        }
    }
    return 0;
}

LRESULT OnPlaySetupGame(HWND window)
{
    // The stored play time, or 5 minutes when none is taken.
    LoadPlayTime();
    StartNewGame(window);
    return 0;
}

LRESULT OnGame5(HWND window)
{
    return StartFixedTimeGame(window, IDM_GAME_5);
}

LRESULT OnGame15(HWND window)
{
    return StartFixedTimeGame(window, IDM_GAME_15);
}

LRESULT OnGame30(HWND window)
{
    return StartFixedTimeGame(window, IDM_GAME_30);
}

LRESULT OnGame45(HWND window)
{
    return StartFixedTimeGame(window, IDM_GAME_45);
}
