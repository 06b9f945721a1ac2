// SPDX-License-Identifier: MIT
// The desktop's idle time-outs and idle countdown, standing in for the handheld's power manager. The desktop's
// idle time-out (on X11 the screen saver's) is the moment the desktop blanks or locks, which is what a
// handheld's idle switch-off means to the user; the registry may override each value.
#include "backend.h"

#include <win/kernel.h>
#include <win/power.h>
#include <win/registry.h>


namespace {

// HKEY_CURRENT_USER\Software\Pendrall\Platform\Power, REG_DWORD values in seconds (0 = never).
constexpr char16_t kPowerKey[] = u"Software\\Pendrall\\Platform\\Power";

// True with the override's value when the key exists and holds the name as a REG_DWORD. Opens the key only,
// so that reading never creates the key or writes the registry file.
bool RegistryOverride(LPCWSTR name, DWORD* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPowerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = REG_NONE, data = 0, size = sizeof data;
    LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
    *value = data;
    return true;
}

bool DesktopIdleTimeout(DWORD* value) {
    uint32_t seconds = 0;
    if (!plat::ActiveBackend().power->idleTimeout(&seconds)) return false;
    *value = seconds;
    return true;
}

}  // namespace

// Without an override and without an X server there is no idle time-out to know: battery and external report
// failure and still write 0 ("never"), so that a caller that ignores the result arms no keep-awake timer.
// The desktop is never woken other than by the user, so the wake-up time-out is 0 wherever it is asked.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, LPVOID out, UINT winIni) {
    (void)param, (void)winIni;
    LPCWSTR name;
    switch (action) {
    case SPI_GETBATTERYIDLETIMEOUT: name = u"BatteryIdleTimeout"; break;
    case SPI_GETEXTERNALIDLETIMEOUT: name = u"ExternalIdleTimeout"; break;
    case SPI_GETWAKEUPIDLETIMEOUT: name = u"WakeupIdleTimeout"; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD* result = static_cast<DWORD*>(out);
    if (RegistryOverride(name, result)) return TRUE;
    if (action == SPI_GETWAKEUPIDLETIMEOUT) {
        *result = 0;
        return TRUE;
    }
    if (DesktopIdleTimeout(result)) return TRUE;
    *result = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

void WINAPI SystemIdleTimerReset(void) { plat::ActiveBackend().power->resetIdle(); }
