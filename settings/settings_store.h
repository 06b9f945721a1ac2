// SPDX-License-Identifier: MIT
// The settings store: three DWORD values under the program's registry key.
#pragma once

#include <win/platform.h>

// Reads (mode 0) or writes (mode 1) one value of the key; TRUE when that read or write succeeded.
BOOL AccessSettingDword(LPCWSTR name, DWORD* value, int mode);
// Sets gameState.playMinutes from the stored PlayTime when it lies in 1..600, else to 5; TRUE when taken.
BOOL LoadPlayTime(void);
// TRUE when the stored value `name` can be read and is exactly 1; anything else leaves the option off.
BOOL IsOptionStored(LPCWSTR name);
