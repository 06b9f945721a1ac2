// SPDX-License-Identifier: MIT
// The settings store. Nothing is kept open: every access creates or opens the key, reads or writes one value,
// and closes the key again.
#include "settings_store.h"

#include "game_state.h"
#include "time_control.h"
#include "control_text.h"

static const WCHAR SETTINGS_KEY[] = u"Software\\Orvane\\Pendrall";

BOOL AccessSettingDword(LPCWSTR name, DWORD* value, int mode)
{
    HKEY key;
    DWORD disposition;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, NULL, REG_OPTION_NON_VOLATILE, 0, NULL, &key,
                        &disposition) != ERROR_SUCCESS) {
        return FALSE;
    }

    LONG result = ERROR_INVALID_PARAMETER;
    if (mode == 0) {
        // A value of another type (a hand-edited "PlayTime"="3", say) is not taken as a number: it counts as
        // missing, and the variable keeps the 0 its reader gave it.
        DWORD type = REG_NONE;
        DWORD size = sizeof(DWORD);
        DWORD read = 0;
        result = RegQueryValueExW(key, name, NULL, &type, (LPBYTE)&read, &size);
        BOOL found = result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
        if (found && (type != REG_DWORD || size != sizeof(DWORD))) {
            WCHAR note[160];
            wsprintfW(note, u"pendrall: setting %s is not a 4-byte dword (type %u, %u bytes); ignored\n", name,
                      (unsigned)type, (unsigned)size);
            OutputDebugStringW(note);
            result = ERROR_INVALID_DATA;
        } else if (result == ERROR_SUCCESS) {
            *value = read;
        }
    } else if (mode == 1) {
        result = RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)value, sizeof(DWORD));
    }

    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL AccessSettingString(LPCWSTR subKey, LPCWSTR name, WCHAR* text, INT size, int mode)
{
    WCHAR path[128];
    wsprintfW(path, subKey ? u"%s\\%s" : u"%s", SETTINGS_KEY, subKey);
    HKEY key;
    DWORD disposition;
    if (size < 1 || RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, REG_OPTION_NON_VOLATILE, 0, NULL, &key,
                                    &disposition) != ERROR_SUCCESS) {
        return FALSE;
    }
    LONG result = ERROR_INVALID_PARAMETER;
    if (mode == 0) {
        DWORD type = REG_NONE;
        DWORD bytes = (DWORD)(size * sizeof(WCHAR));
        result = RegQueryValueExW(key, name, NULL, &type, (LPBYTE)text, &bytes);
        if (result == ERROR_SUCCESS && type != REG_SZ) {
            result = ERROR_INVALID_DATA;
        }
        if (result == ERROR_SUCCESS) {
            // Terminated within the buffer whatever the file held.
            DWORD chars = bytes / sizeof(WCHAR);
            text[chars < (DWORD)size ? chars : (DWORD)size - 1] = 0;
        } else {
            text[0] = 0;
        }
    } else if (mode == 1) {
        INT length = 0;
        while (length < size - 1 && text[length]) {
            length++;
        }
        result = RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)((length + 1) * sizeof(WCHAR)));
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL IsOptionStored(LPCWSTR name)
{
    DWORD value = 0;
    return AccessSettingDword(name, &value, 0) && value == 1;
}

BOOL LoadPlayTime(void)
{
    gameState.playMinutes = 5;

    DWORD minutes = 0;
    if (AccessSettingDword(u"PlayTime", &minutes, 0) && minutes >= 1 && minutes <= MAX_PLAY_MINUTES) {
        gameState.playMinutes = (INT)minutes;
        return TRUE;
    }
    return FALSE;
}

// A stored value within [low, high], or `fallback` when it is missing or outside.
static INT LoadRangedDword(LPCWSTR name, DWORD low, DWORD high, INT fallback)
{
    DWORD value = 0;
    if (AccessSettingDword(name, &value, 0) && value >= low && value <= high) {
        return (INT)value;
    }
    return fallback;
}

BOOL LoadTimeControl(void)
{
    BOOL taken = LoadPlayTime();
    gameState.playMinutesB = LoadRangedDword(u"PlayTimeB", 1, MAX_PLAY_MINUTES, 0);
    gameState.nextTimeControl = (BYTE)LoadRangedDword(u"TimeControl", TC_SUDDEN_DEATH, TC_SIMPLE_DELAY, 0);
    gameState.nextIncrementSeconds = LoadRangedDword(u"IncrementSeconds", 0, MAX_INCREMENT_SECONDS, 0);
    gameState.nextStage2Moves = LoadRangedDword(u"Stage2Moves", 0, MAX_STAGE2_MOVES, 0);
    gameState.nextStage2Minutes = LoadRangedDword(u"Stage2Minutes", 0, MAX_PLAY_MINUTES, 0);
    // Not stored: after each press, as before the choice existed.
    gameState.nextIncrementFromMove1 = IsOptionStored(u"IncrementFromMove1") ? 1 : 0;
    // The control's line of text, when stored and readable, is the control; the values above stay as stored.
    WCHAR text[CONTROL_LINE_SIZE];
    ControlTextError error{};
    gameState.nextPlanned = 0;
    if (AccessSettingString(nullptr, u"Control", text, CONTROL_LINE_SIZE, 0) && text[0]) {
        if (ParseControlText(text, &nextPlan, &error)) {
            gameState.nextPlanned = 1;
        } else {
            WCHAR note[CONTROL_LINE_SIZE + 96];
            wsprintfW(note, u"pendrall: setting Control cannot be read at character %i; ignored\n", error.start + 1);
            OutputDebugStringW(note);
        }
    }
    return taken;
}
