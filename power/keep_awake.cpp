// SPDX-License-Identifier: MIT
// The keep-awake timer: restarts the device's idle countdown a second before it would run out.
#include <win/platform.h>

#include "game_state.h"
#include "keep_awake.h"
#include "settings_store.h"

// The shortest period the timer is given; see StartKeepAwake.
#define KEEP_AWAKE_MIN_PERIOD_MS 500
// The seconds assumed for a time-out that cannot be read; see QueryIdleTimeout.
#define KEEP_AWAKE_UNKNOWN_TIMEOUT 15

void ArmKeepAwake(HWND window)
{
    gameState.keepAwake = 0;
    if (IsOptionStored(u"DisablePowerSave")) {
        gameState.keepAwake = 1;
    }
    if (gameState.keepAwake) {
        StartKeepAwake(window);
    }
}

// A time-out that cannot be read might be the shortest of all, so it counts as a short one rather than as
// "never": the player asked to stay awake, and a needless reset costs nothing while a missed one blanks the game.
static DWORD QueryIdleTimeout(UINT action)
{
    DWORD seconds = 0;
    if (!SystemParametersInfoW(action, 0, &seconds, 0)) {
        seconds = KEEP_AWAKE_UNKNOWN_TIMEOUT;
    }
    return seconds;
}

// The external time-out wins whenever it qualifies, even over a shorter wake-up time-out; nothing is below a
// battery time-out of 0.
DWORD ChooseIdleTimeout(DWORD battery, DWORD external, DWORD wakeup)
{
    if (external != 0 && external < battery) {
        return external;
    }
    if (wakeup != 0 && wakeup < battery) {
        return wakeup;
    }
    return battery;
}

BOOL StartKeepAwake(HWND window)
{
    if (!gameState.keepAwake) {
        return FALSE;
    }
    DWORD battery = QueryIdleTimeout(SPI_GETBATTERYIDLETIMEOUT);
    DWORD external = QueryIdleTimeout(SPI_GETEXTERNALIDLETIMEOUT);
    DWORD wakeup = QueryIdleTimeout(SPI_GETWAKEUPIDLETIMEOUT);
    DWORD timeout = ChooseIdleTimeout(battery, external, wakeup);
    if (timeout == 0) {
        return FALSE;
    }
    UINT period = timeout * 1000 - 1000;
    // A 1-second time-out leaves no time at all; a 0 ms timer would spin. Half a second still resets the
    // countdown before it runs out, which is what the player asked for.
    if (period == 0) {
        period = KEEP_AWAKE_MIN_PERIOD_MS;
    }
    // A refused timer leaves the id 0, and the game simply runs without keep-awake.
    gameState.keepAwakeTimerId = SetTimer(window, IDT_KEEP_AWAKE, period, KeepAwakeProc);
    return TRUE;
}

void StopKeepAwake(HWND window)
{
    if (gameState.keepAwakeTimerId) {
        KillTimer(window, gameState.keepAwakeTimerId);
        gameState.keepAwakeTimerId = 0;
    }
}

void CALLBACK KeepAwakeProc(HWND window, UINT message, UINT_PTR timerId, DWORD time)
{
    (void)window;
    (void)message;
    (void)timerId;
    (void)time;
    SystemIdleTimerReset();
}
