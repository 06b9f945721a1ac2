// SPDX-License-Identifier: MIT
// The settings store. Nothing is kept open: every access creates or opens the key, reads or writes one value,
// and closes the key again.
#include "settings_store.h"

#include "game_state.h"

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
        // The type is not checked: any value of at most 4 bytes fills the variable from its low byte up.
        DWORD type;
        DWORD size = sizeof(DWORD);
        result = RegQueryValueExW(key, name, NULL, &type, (LPBYTE)value, &size);
    } else if (mode == 1) {
        result = RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)value, sizeof(DWORD));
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
    if (AccessSettingDword(u"PlayTime", &minutes, 0) && minutes >= 1 && minutes <= 600) {
        gameState.playMinutes = (INT)minutes;
        return TRUE;
    }
    return FALSE;
}
