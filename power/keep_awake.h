// SPDX-License-Identifier: MIT
// Keeping the device awake while a game runs, when the player asked for it.
#pragma once

#include <win/platform.h>

// At the start tap: takes keepAwake from the stored DisablePowerSave and starts the timer when it is set.
void ArmKeepAwake(HWND window);
// Starts the keep-awake timer from the device's idle time-outs; TRUE when a timer was requested.
BOOL StartKeepAwake(HWND window);
// Kills the keep-awake timer, if set, and forgets its id.
void StopKeepAwake(HWND window);
// The idle time-out to beat, in seconds (0: the device never idles off).
DWORD ChooseIdleTimeout(DWORD battery, DWORD external, DWORD wakeup);
// The keep-awake timer's callback: restarts the idle countdown.
void CALLBACK KeepAwakeProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
