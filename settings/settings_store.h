// SPDX-License-Identifier: MIT
// The settings store: DWORD values under the program's registry key.
#pragma once

#include <win/platform.h>

// Reads (mode 0) or writes (mode 1) one value of the key; TRUE when that read or write succeeded.
BOOL AccessSettingDword(LPCWSTR name, DWORD* value, int mode);
// Sets gameState.playMinutes from the stored PlayTime when it lies in 1..600, else to 5; TRUE when taken.
BOOL LoadPlayTime(void);
// Reads (mode 0) or writes (mode 1) the string value `name` of the key, or of its subkey `subKey` when not null,
// into or from `text` of `size` characters; TRUE when that succeeded. A value of another type reads as missing.
BOOL AccessSettingString(LPCWSTR subKey, LPCWSTR name, WCHAR* text, INT size, int mode);
// TRUE when the stored value `name` can be read and is exactly 1; anything else leaves the option off.
BOOL IsOptionStored(LPCWSTR name);

// The ranges of the stored time control.
#define MAX_PLAY_MINUTES 600
#define MAX_INCREMENT_SECONDS 600
#define MAX_STAGE2_MOVES 999

// The next set-up's control from the store: LoadPlayTime, then PlayTimeB (1..600, else as side A), TimeControl
// (0..3, else sudden death), IncrementSeconds (0..600), Stage2Moves (0..999) and Stage2Minutes (0..600), each 0
// when missing or outside, and IncrementFromMove1 (on only when 1), then the Control line of text, which when
// readable is the next control (gameState.nextPlanned); TRUE when the play time was taken.
BOOL LoadTimeControl(void);
