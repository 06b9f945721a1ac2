// Ending a game and starting the next one.
#include <win/platform.h>

#include "clock/clock.h"
#include "display/display.h"
#include "settings/settings_store.h"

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

static LRESULT StartGameOf(HWND window, INT minutes)
{
    gameState.playMinutes = minutes;
    StartNewGame(window);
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
    return StartGameOf(window, 5);
}

LRESULT OnGame15(HWND window)
{
    return StartGameOf(window, 15);
}

LRESULT OnGame30(HWND window)
{
    return StartGameOf(window, 30);
}

LRESULT OnGame45(HWND window)
{
    return StartGameOf(window, 45);
}
